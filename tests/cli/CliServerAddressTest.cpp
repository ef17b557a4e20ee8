// The store's address in every form libpq takes or nearly takes: a form it reads reaches the
// server (the keyword form as well as a URI), one it cannot read as it was meant is a usage
// error, none ever becomes a file, and no message shows a password. The server is told who
// is connected.

#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "CliRunner.h"
#include "kes/testing/AddressForms.h"
#include "kes/testing/TestServer.h"

namespace clitest {
namespace {

using kes::testing::AddressForm;
using kes::testing::AddressForms;
using kes::testing::ShownSecret;
using kes::testing::TestServer;

// Every file and folder under `folder`, but the runner's own files of standard streams.
std::set<std::string> Entries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != ".stdin" && name != ".stdout" && name != ".stderr")
            names.insert(entry.path().string());
    }
    return names;
}

class CliServerAddressTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        m_work = Temp("work");
        std::filesystem::create_directories(m_work);
    }

    // The tool run in the work folder, its home the test's folder.
    CliResult RunInWork(const std::vector<std::string>& args,
                        const std::map<std::string, std::optional<std::string>>& env = {}) {
        Streams streams;
        streams.folder = m_work;
        return Run(args, "", env, streams);
    }

    std::filesystem::path m_work;
};

// From --store and from the environment alike: the exit status of the form's reading, one
// line that says why, no password or token of it in any output, and no new file in the
// current folder or under the home folder (where the default store would go).
TEST_F(CliServerAddressTest, NoFormOfAddressShowsItsPasswordOrBecomesAFile) {
    const std::set<std::string> before = Entries(Temp(""));
    for (const AddressForm& form : AddressForms(Temp("nowhere").string())) {
        for (const bool fromEnvironment : {false, true}) {
            SCOPED_TRACE(std::string(form.name) +
                         (fromEnvironment ? " from KESMATERIAL_STORE" : " from --store"));
            const CliResult result =
                fromEnvironment ? RunInWork({"types"}, {{"KESMATERIAL_STORE", form.address}})
                                : RunInWork({"--store", form.address, "types"});
            EXPECT_EQ(result.exitCode, form.reading == AddressForm::Refused ? 1 : 3) << result.err;
            EXPECT_EQ(result.err.rfind("kesmaterial: ", 0), 0u) << result.err;
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
            EXPECT_NE(result.err.find(form.says), std::string::npos) << result.err;
            EXPECT_EQ(ShownSecret(form, result.err), "") << result.err;
            EXPECT_EQ(ShownSecret(form, result.out), "") << result.out;
            EXPECT_EQ(Entries(Temp("")), before);
        }
    }
}

// A password that holds every character a URI or the keyword form gives a meaning to.
const std::string kHardPassword = "Tr?ck/y@Pw'Z 9%&=#:x";

class CliServerAddressOnServerTest : public CliServerAddressTest {
protected:
    void SetUp() override {
        CliServerAddressTest::SetUp();
        if (!TestServer::Available()) GTEST_SKIP() << "no test server (run through ctest)";
        m_schema = TestServer::UniqueName("addr");
        ASSERT_EQ(Run({"--store", TestServer::StoreUri(m_schema), "types"}).exitCode, 0);
    }

    // A role that logs in with `password`, with the grants of an engineer or of a reader.
    std::string Role(const std::string& prefix, const std::string& password, bool writes) {
        const std::string role = TestServer::UniqueName(prefix);
        std::string quoted;
        for (const char c : password) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        TestServer::Exec("CREATE ROLE " + role + " LOGIN PASSWORD '" + quoted + "'");
        const std::string s = m_schema;
        TestServer::Exec("GRANT USAGE ON SCHEMA " + s + " TO " + role +
                         "; GRANT SELECT ON ALL TABLES IN SCHEMA " + s + " TO " + role);
        if (writes) {
            TestServer::Exec("GRANT INSERT, UPDATE, DELETE ON " + s + ".serials TO " + role +
                             "; GRANT INSERT ON " + s + ".dpds TO " + role + "; GRANT UPDATE ON " +
                             s + ".meta TO " + role + "; GRANT USAGE ON ALL SEQUENCES IN SCHEMA " +
                             s + " TO " + role);
        }
        return role;
    }

    // The store in libpq's keyword form, every value quoted.
    std::string KeywordAddress(const std::string& role, const std::string& password) const {
        const auto quoted = [](const std::string& value) {
            std::string text = "'";
            for (const char c : value) {
                if (c == '\'' || c == '\\') text += '\\';
                text += c;
            }
            return text + "'";
        };
        return "host=" + quoted(TestServer::StoreSocket()) + " port=" + TestServer::StorePort() +
               " dbname=postgres user=" + role + " password=" + quoted(password) +
               " options=" + quoted("-c search_path=" + m_schema);
    }

    std::string m_schema;
};

// The keyword form is a server address like a URI: it reaches the server, saves there and
// reads what a URI saved; nothing lands in a file.
TEST_F(CliServerAddressOnServerTest, TheKeywordFormReachesTheServer) {
    const std::string engineer = Role("kw", kHardPassword, true);
    const std::string keywords = KeywordAddress(engineer, kHardPassword);
    const CliResult made = RunInWork({"--store", keywords, "new", "风管管材", "名称=关键字"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string guid = made.out.substr(0, made.out.size() - 1);
    const CliResult listed = Run(
        {"--store", TestServer::StoreUri(m_schema, engineer, kHardPassword), "list", "风管管材"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find(guid), std::string::npos) << listed.out;
    const CliResult shown = RunInWork({"show", guid}, {{"KESMATERIAL_STORE", keywords}});
    EXPECT_NE(shown.out.find("关键字"), std::string::npos) << shown.out << shown.err;
    EXPECT_EQ(Entries(m_work), std::set<std::string>());
}

// A save refused to a reader names the store: in a URI that libpq reads with a '?' left in
// its password, and in the keyword form with a password that holds every special character,
// the address is shown with "***" and nothing of the password.
TEST_F(CliServerAddressOnServerTest, AMessageThatNamesTheStoreShowsNoPassword) {
    const std::string questionMark = "Tr?cky-Zq81";
    const std::string reader = Role("rd", questionMark, false);
    const std::string hardReader = Role("rdh", kHardPassword, false);
    const struct {
        std::string address;
        std::vector<std::string> secrets;
    } cases[] = {
        {"postgresql://" + reader + ":" + questionMark +
             "@/postgres?host=" + TestServer::StoreSocket() + "&port=" + TestServer::StorePort() +
             "&options=-c%20search_path%3D" + m_schema,
         {questionMark, "cky-Zq81"}},
        {KeywordAddress(hardReader, kHardPassword), {kHardPassword, "Pw'Z", "Tr?ck/y"}},
    };
    for (const auto& each : cases) {
        const CliResult refused = RunInWork({"--store", each.address, "new", "风管管材"});
        EXPECT_EQ(refused.exitCode, 3) << refused.err;
        EXPECT_NE(refused.err.find("no right to make this change"), std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find(":***@"), std::string::npos) << refused.err;
        for (const std::string& secret : each.secrets)
            EXPECT_EQ(refused.err.find(secret), std::string::npos) << refused.err;
    }
}

// While a command waits for the store (here, a table another session holds), the server's
// list of sessions names it: the command, the login and the host; an address that names
// itself keeps its own name.
TEST_F(CliServerAddressOnServerTest, TheServerSeesWhoIsConnected) {
    const std::string expected = TestServer::ClientName("kesmaterial list");
    const struct {
        std::string address;
        std::string name;
    } cases[] = {
        {TestServer::StoreUri(m_schema), expected},
        {TestServer::StoreUri(m_schema) + "&application_name=office%20desk%207", "office desk 7"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        std::unique_ptr<PGconn, decltype(&PQfinish)> holder(
            PQconnectdb(TestServer::AdminUri().c_str()), &PQfinish);
        PQclear(
            PQexec(holder.get(),
                   ("BEGIN; LOCK TABLE " + m_schema + ".meta IN ACCESS EXCLUSIVE MODE").c_str()));
        ASSERT_EQ(PQtransactionStatus(holder.get()), PQTRANS_INTRANS);
        CliResult listed;
        std::thread command([&] { listed = Run({"--store", each.address, "list", "风管管材"}); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string seen;
        while (seen != "1" && std::chrono::steady_clock::now() < deadline) {
            seen = TestServer::Value(
                "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                "application_name = '" +
                each.name + "'");
            if (seen != "1") std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const std::string names =
            TestServer::Value("SELECT string_agg(application_name, ', ') FROM pg_stat_activity");
        holder.reset();
        command.join();
        EXPECT_EQ(seen, "1") << names;
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
    }
}

// A pooler that refuses the address's options (the schema's search_path) is named in the one
// line, with the setting that lets them through.
class CliPoolerOptionsTest : public CliServerAddressTest {};

TEST_F(CliPoolerOptionsTest, APoolerThatRefusesTheOptionsIsNamed) {
    const std::string pooler = TestServer::PoolerUri("pooler-strict");
    if (pooler.empty()) GTEST_SKIP() << "no PgBouncer that refuses options (run through ctest)";
    const CliResult result =
        RunInWork({"--store", pooler + "&options=-c%20search_path%3Dstrict", "types"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_NE(result.err.find("the connection pooler in front of the server refuses the "
                              "address's options (set ignore_startup_parameters = options"),
              std::string::npos)
        << result.err;
}

}  // namespace
}  // namespace clitest
