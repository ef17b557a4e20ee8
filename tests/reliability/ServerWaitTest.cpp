// No wait on the server lasts for ever: a session that holds the save counter's row or a
// table of the store, and a program stopped in the middle of its save, make the other
// programs' commands end within their lock limit, with one line naming who held the lock and
// exit status 3, and leave the store as it was; the stopped program's session is ended by the
// server, after which everybody saves again. The limits are kept small here through
// $KESMATERIAL_PG_TIMEOUTS, the variable a user has for it.

#include <libpq-fe.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "ReliabilityFixture.h"
#include "kes/testing/TestServer.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMLibraryManager.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesdpm/StoreWait.h"

namespace reliability {
namespace {

using kes::testing::TestServer;
using Clock = std::chrono::steady_clock;

constexpr const char* kLimitsVariable = "KESMATERIAL_PG_TIMEOUTS";
// What any command here must end within, whatever it waits for; far above the limits set.
constexpr std::chrono::seconds kEndWithin{20};
constexpr const char* kHolderName = "kes-lock-holder";

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The variable set to `limits` for the programs started while it lives.
class LimitsForChildren {
public:
    explicit LimitsForChildren(const std::string& limits) {
        ::setenv(kLimitsVariable, limits.c_str(), 1);
    }
    ~LimitsForChildren() { ::unsetenv(kLimitsVariable); }
    LimitsForChildren(const LimitsForChildren&) = delete;
    LimitsForChildren& operator=(const LimitsForChildren&) = delete;
};

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

class ServerWaitTest : public ReliabilityTest {
protected:
    void SetUp() override {
        ReliabilityTest::SetUp();
        if (!TestServer::Available()) GTEST_SKIP() << "no test server (run through ctest)";
        m_schema = TestServer::UniqueName("waits");
        m_store = TestServer::StoreUri(m_schema);
        const RunResult loaded =
            Kesmaterial(m_store, {"load", "-"}, CatalogueWithUserMaterials(40));
        ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    }

    // kesmaterial with these limits, which must end within kEndWithin (it is killed if not).
    RunResult RunWithin(const std::vector<std::string>& args, const std::string& limits,
                        const std::string& store = "") {
        ChildOptions options = KesmaterialOptions(store.empty() ? m_store : store, args);
        options.stdoutPath = Temp("out");
        options.stderrPath = Temp("err");
        RunResult result;
        {
            const LimitsForChildren set(limits);
            Child child(options);
            const Clock::time_point end = Clock::now() + kEndWithin;
            while (!child.Ended() && Clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!child.Ended()) {
                ADD_FAILURE() << "kesmaterial did not end within " << kEndWithin.count()
                              << " s: " << options.argv[3];
                child.Kill(SIGKILL);
            }
            const ChildResult ended = child.Wait();
            result.exitCode = ended.exitCode;
            result.signal = ended.signal;
        }
        result.out = FileText(options.stdoutPath);
        result.err = FileText(options.stderrPath);
        return result;
    }

    // A session of the superuser's, as an engineer's psql would be, that runs `sql` ({S}: the
    // store's schema) and stays in its transaction until Release. It gives up by itself after
    // a minute, so that no run hangs on it.
    void Hold(const std::string& sql) {
        const std::string uri = TestServer::AdminUri() + "&application_name=" + kHolderName;
        m_holder.reset(PQconnectdb(uri.c_str()));
        ASSERT_EQ(PQstatus(m_holder.get()), CONNECTION_OK) << PQerrorMessage(m_holder.get());
        std::string text = "SET idle_in_transaction_session_timeout = '60s'; " + sql;
        for (auto at = text.find("{S}"); at != std::string::npos; at = text.find("{S}"))
            text.replace(at, 3, m_schema);
        PQclear(PQexec(m_holder.get(), text.c_str()));
        ASSERT_EQ(PQtransactionStatus(m_holder.get()), PQTRANS_INTRANS)
            << PQerrorMessage(m_holder.get());
    }
    void Release() {
        if (m_holder) PQclear(PQexec(m_holder.get(), "COMMIT"));
        m_holder.reset();
    }
    int HolderPid() const { return PQbackendPID(m_holder.get()); }

    // Polls the server until `sql` gives a first value other than "" (for at most kEndWithin).
    std::string AwaitValue(const std::string& sql) {
        const Clock::time_point end = Clock::now() + kEndWithin;
        std::string value;
        while ((value = TestServer::Value(sql)).empty() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return value;
    }

    // What the server holds of the store: its counters and every record's version and values.
    std::string ServerState() {
        return TestServer::Value(
            "SELECT (SELECT string_agg(key || '=' || value, ',' ORDER BY key) FROM " + m_schema +
            ".meta) || ';' || (SELECT string_agg(id || ':' || version || ':' || md5(vals), ',' "
            "ORDER BY id) FROM " +
            m_schema + ".serials)");
    }

    std::string UserGuid(int id) {
        return TestServer::Value("SELECT guid FROM " + m_schema +
                                 ".serials WHERE id = " + std::to_string(id));
    }

    void TearDown() override {
        Release();
        ReliabilityTest::TearDown();
    }

    std::string m_schema;
    std::string m_store;
    Connection m_holder{nullptr, &PQfinish};
};

void ExpectBusyLine(const RunResult& result, const std::string& what) {
    EXPECT_EQ(result.exitCode, 3) << what << ": " << result.err;
    ExpectOneErrorLine(result);
    EXPECT_NE(result.err.find("the library is busy"), std::string::npos) << what << result.err;
}

struct Holding {
    const char* name;
    const char* sql;
    bool blocksReading;
};

void PrintTo(const Holding& holding, std::ostream* os) { *os << holding.name; }

class ServerWaitHoldingTest : public ServerWaitTest,
                              public ::testing::WithParamInterface<Holding> {};

// Every command, lookups included: one line naming the holder and the limit, exit 3, within
// the limit, and the store as it was; where the lock does not stand in a reader's way, the
// lookups simply answer.
TEST_P(ServerWaitHoldingTest, OtherProgramsEndWithinTheLimitNamingTheHolder) {
    const std::string guid = UserGuid(100000);
    ASSERT_FALSE(guid.empty());
    WriteBytes(Temp("doc.json"), Dump(m_store));
    const std::string before = ServerState();
    Hold(GetParam().sql);
    const struct {
        std::vector<std::string> args;
        bool reads;
    } commands[] = {
        {{"types"}, true},
        {{"list", "风管管材"}, true},
        {{"show", guid}, true},
        {{"dump"}, true},
        {{"new", "风管管材", "名称=等待中"}, false},
        {{"set", guid, "密度=5"}, false},
        {{"delete", guid}, false},
        {{"load", Temp("doc.json").string()}, false},
    };
    for (const auto& command : commands) {
        const RunResult result = RunWithin(command.args, "lock_timeout=300ms");
        if (command.reads && !GetParam().blocksReading) {
            EXPECT_EQ(result.exitCode, 0) << command.args[0] << ": " << result.err;
            continue;
        }
        ExpectBusyLine(result, command.args[0]);
        // The holder sits in its transaction, as psql left open would.
        EXPECT_NE(result.err.find(std::string("role 'postgres' (") + kHolderName +
                                  "), idle in a transaction since "),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("(300ms)"), std::string::npos) << result.err;
    }
    Release();
    EXPECT_EQ(ServerState(), before);
    const RunResult after = RunWithin({"set", guid, "密度=5"}, "lock_timeout=300ms");
    EXPECT_EQ(after.exitCode, 0) << after.err;
}

INSTANTIATE_TEST_SUITE_P(
    Holders, ServerWaitHoldingTest,
    ::testing::Values(
        Holding{"SaveCounterRow",
                "BEGIN; SELECT value FROM {S}.meta WHERE key = 'generation' FOR UPDATE", false},
        Holding{"MetaTable", "BEGIN; LOCK TABLE {S}.meta", true},
        // Met by the read itself, its queries sent at once, after the first answers came.
        Holding{"RecordsTable", "BEGIN; LOCK TABLE {S}.serials", true}),
    [](const ::testing::TestParamInfo<Holding>& test) { return std::string(test.param.name); });

// A program stopped (SIGSTOP: a laptop closed, Ctrl+Z) in the middle of its save keeps its
// locks: the others end within their limit naming it, the server ends its session after its
// idle limit, the others then save, and the stopped program, let go on, finds its save
// refused and nothing of it in the store.
TEST_F(ServerWaitTest, AProgramStoppedInItsSaveHoldsOthersOnlyUntilTheServerEndsItsSession) {
    // The writer changes every record in the order of their ids and waits at the holder's:
    // the records before are written and locked by it when it is stopped.
    Hold("BEGIN; SELECT 1 FROM {S}.serials WHERE id = 100020 FOR UPDATE");
    const std::string written = UserGuid(100005);
    std::unique_ptr<Child> writer;
    {
        const LimitsForChildren set("lock_timeout=60s idle_in_transaction_session_timeout=1s");
        ChildOptions options = WriterOptions({"edit", m_store, "1", "2", "stopped-", "--wait"});
        options.inputPipe = true;
        options.outputPipe = true;
        writer = std::make_unique<Child>(options);
    }
    std::string line;
    ASSERT_TRUE(writer->ReadLine(line));
    ASSERT_EQ(line, "ready");
    writer->WriteLine("go");
    const std::string waiting =
        AwaitValue("SELECT pid FROM pg_stat_activity WHERE " + std::to_string(HolderPid()) +
                   " = ANY(pg_blocking_pids(pid))");
    ASSERT_FALSE(waiting.empty()) << "the writer never waited for the holder";
    writer->Kill(SIGSTOP);
    ASSERT_FALSE(writer->Ended()) << "the writer ended while it waited: signal "
                                  << writer->Wait().signal << ", exit " << writer->Wait().exitCode;
    Release();
    // Its statement done, the stopped writer's session sits in its transaction.
    EXPECT_EQ(AwaitValue("SELECT 1 FROM pg_stat_activity WHERE pid = " + waiting +
                         " AND state = 'idle in transaction'"),
              "1");

    const RunResult blocked = RunWithin({"set", written, "密度=5"}, "lock_timeout=300ms");
    ExpectBusyLine(blocked, "set");
    EXPECT_NE(blocked.err.find("idle in a transaction since"), std::string::npos) << blocked.err;
    const RunResult lookup = RunWithin({"show", written}, "lock_timeout=300ms");
    EXPECT_EQ(lookup.exitCode, 0) << lookup.err;

    // The server ends the stopped session; then the others' saves land.
    EXPECT_EQ(AwaitValue("SELECT CASE WHEN count(*) = 0 THEN 'gone' END FROM pg_stat_activity "
                         "WHERE pid = " +
                         waiting),
              "gone");
    const RunResult saved = RunWithin({"set", written, "密度=5"}, "lock_timeout=300ms");
    EXPECT_EQ(saved.exitCode, 0) << saved.err;

    writer->Kill(SIGCONT);
    ASSERT_TRUE(writer->ReadLine(line));
    EXPECT_EQ(line.rfind("save ", 0), 0u) << line;
    EXPECT_EQ(line.find("saved"), std::string::npos) << line;
    // It never sent its COMMIT: the save is known not to be in the store.
    EXPECT_EQ(line.find("may or may not"), std::string::npos) << line;
    writer->CloseInput();
    const Clock::time_point end = Clock::now() + kEndWithin;
    while (!writer->Ended() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(writer->Ended()) << "the writer did not end";
    EXPECT_EQ(writer->Wait().exitCode, 3);
    EXPECT_EQ(Dump(m_store).find("stopped-"), std::string::npos)
        << "a part of the stopped save is in the store";
}

// The address's own settings win over the variable, and a variable that names no limit is
// refused in one line before anything is read.
TEST_F(ServerWaitTest, TheAddressWinsOverTheVariableAndABadVariableIsRefused) {
    Hold("BEGIN; LOCK TABLE {S}.meta");
    const std::string store = m_store + "%20-c%20lock_timeout%3D200ms";
    const RunResult own = RunWithin({"types"}, "lock_timeout=30s", store);
    ExpectBusyLine(own, "types");
    EXPECT_NE(own.err.find("(200ms)"), std::string::npos) << own.err;
    Release();

    for (const char* bad : {"lock_wait=1s", "lock_timeout", "lock_timeout=", "lock_timeout=soon"}) {
        const RunResult refused = RunWithin({"types"}, bad);
        EXPECT_EQ(refused.exitCode, 3) << bad;
        ExpectOneErrorLine(refused);
        EXPECT_NE(refused.err.find(kLimitsVariable), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "") << bad;
    }
}

// The server shows another role's session to a normal role without its times: the line
// names the holder's role and program, and says that since when is not shown.
TEST_F(ServerWaitTest, ANormalRoleIsToldWhoHoldsTheLockButNotSinceWhen) {
    const std::string role = TestServer::UniqueName("reader");
    const std::string password = "Pw-Wait-5521";
    TestServer::Exec("CREATE ROLE " + role + " LOGIN PASSWORD '" + password +
                     "'; GRANT USAGE ON SCHEMA " + m_schema + " TO " + role +
                     "; GRANT SELECT ON ALL TABLES IN SCHEMA " + m_schema + " TO " + role);
    Hold("BEGIN; LOCK TABLE {S}.meta");
    const RunResult result =
        RunWithin({"types"}, "lock_timeout=300ms", TestServer::StoreUri(m_schema, role, password));
    ExpectBusyLine(result, "types");
    EXPECT_NE(result.err.find(std::string("role 'postgres' (") + kHolderName +
                              "), since a time the server shows only to that role, held a lock"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find(password), std::string::npos);
}

// The host's wait hook runs while a save waits for a lock: it may give the wait up, which
// ends the save with eCancelled and nothing written, the changes still pending for a later
// save; or let the wait run to its limit, which ends it with eBusy.
TEST_F(ServerWaitTest, TheHostsWaitHookRunsWhileASaveWaitsAndMayCancelIt) {
    const struct {
        const char* limits;
        int cancelAt;  // the call of the hook that asks to stop; 0: never
        KES::ErrorStatus status;
    } cases[] = {
        {"lock_timeout=30s", 4, KES::eCancelled},
        {"lock_timeout=500ms", 0, KES::eBusy},
    };
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    for (const auto& c : cases) {
        {
            const LimitsForChildren set(c.limits);
            ASSERT_EQ(store.Open(m_store), KES::eOk) << store.GetLastError();
        }
        CKesDPMLibraryManager* user = nullptr;
        ASSERT_EQ(store.GetLibrary(u"User", user), KES::eOk);
        CKesDPMDPD* dpd = nullptr;
        ASSERT_EQ(user->GetDPD(u"风管管材", dpd), KES::eOk);
        CStoreList<CKesDPM_DPD_Serial*> serials;
        dpd->GetAllSerial(serials, 0);
        ASSERT_GT(serials.GetCount(), 0);
        serials.GetAt(0)->SetValue(CString::FromUtf8(std::string("等过了") + c.limits), 2);
        const std::string before = ServerState();
        Hold("BEGIN; SELECT value FROM {S}.meta WHERE key = 'generation' FOR UPDATE");
        int calls = 0;
        KES::ErrorStatus status = KES::eFailed;
        {
            const kesdpm::ScopedWaitHook hook([&] { return ++calls == c.cancelAt; });
            status = store.SaveWork();
        }
        EXPECT_EQ(status, c.status) << store.GetLastError();
        EXPECT_GE(calls, c.cancelAt > 0 ? c.cancelAt : 4) << c.limits;
        EXPECT_EQ(ServerState(), before) << c.limits;
        Release();
        EXPECT_EQ(store.SaveWork(), KES::eOk) << store.GetLastError();
        EXPECT_NE(ServerState(), before);
        store.Close();
    }
}

// The same while a read of the open store waits, its other answers in already: the hook
// may cancel it, the lock limit ends it, and the store reads and saves once the lock is gone.
TEST_F(ServerWaitTest, TheHostsWaitHookRunsWhileAReadWaitsAndMayCancelIt) {
    const struct {
        const char* limits;
        int cancelAt;  // the call of the hook that asks to stop; 0: never
        KES::ErrorStatus status;
        const char* says;
    } cases[] = {
        {"lock_timeout=30s", 4, KES::eCancelled, "the wait for the server was cancelled"},
        {"lock_timeout=500ms", 0, KES::eBusy, "the library is busy"},
    };
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    for (const auto& c : cases) {
        {
            const LimitsForChildren set(c.limits);
            ASSERT_EQ(store.Open(m_store), KES::eOk) << store.GetLastError();
        }
        Hold("BEGIN; LOCK TABLE {S}.serials");
        int calls = 0;
        KES::ErrorStatus status = KES::eFailed;
        {
            const kesdpm::ScopedWaitHook hook([&] { return ++calls == c.cancelAt; });
            status = store.Reload();
        }
        EXPECT_EQ(status, c.status) << store.GetLastError();
        EXPECT_NE(store.GetLastError().find(c.says), std::string::npos) << store.GetLastError();
        EXPECT_GE(calls, c.cancelAt > 0 ? c.cancelAt : 4) << c.limits;
        Release();
        ASSERT_EQ(store.Reload(), KES::eOk) << store.GetLastError();
        CKesDPMLibraryManager* user = nullptr;
        ASSERT_EQ(store.GetLibrary(u"User", user), KES::eOk);
        CKesDPMDPD* dpd = nullptr;
        ASSERT_EQ(user->GetDPD(u"风管管材", dpd), KES::eOk);
        CStoreList<CKesDPM_DPD_Serial*> serials;
        dpd->GetAllSerial(serials, 0);
        ASSERT_GT(serials.GetCount(), 0);
        const std::string before = ServerState();
        serials.GetAt(0)->SetValue(CString::FromUtf8(std::string("读过了") + c.limits), 2);
        EXPECT_EQ(store.SaveWork(), KES::eOk) << store.GetLastError();
        EXPECT_NE(ServerState(), before);
        store.Close();
    }
}

}  // namespace
}  // namespace reliability
