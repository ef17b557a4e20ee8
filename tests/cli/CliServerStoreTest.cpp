// kesmaterial on a store on the PostgreSQL server: first use sets it up, a library moves to
// the server and back with dump and load, and every address, role or schema that cannot
// serve gives one line, exit status 3, no password, and leaves the server as it was.

#include <ostream>
#include <libpq-fe.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "CliRunner.h"
#include "kes/testing/TestServer.h"

namespace clitest {
namespace {

using kes::testing::TestServer;

// Given to every role the tests make: it must never appear in any output.
const std::string kPassword = "Pw-Secret-7731";

class CliServerStoreTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        // GTEST_SKIP returns from SetUp and the test body does not run, so without a server no
        // name or address is asked for.
        if (!TestServer::Available()) GTEST_SKIP() << "no test server (run through ctest)";
        m_schema = TestServer::UniqueName("cli");
        m_store = TestServer::StoreUri(m_schema);
    }

public:
    // Public, like Role, because the address functions of the refusal cases are lambdas outside
    // the class and reach the test through a reference; Temp itself is protected.
    std::string TempPath(const std::string& name) const { return Temp(name).string(); }
    // A role that logs in with kPassword and gets `grants` (with {S} the store's schema).
    std::string Role(const std::string& prefix, const std::string& grants) {
        // The grants are applied as soon as the role exists. Those on all tables of a schema cover
        // just the tables present at that moment, so a test must run a command that sets up the
        // store before it calls this.
        const std::string role = TestServer::UniqueName(prefix);
        TestServer::Exec("CREATE ROLE " + role + " LOGIN PASSWORD '" + kPassword + "'");
        std::string sql = grants;
        // Searches from the start again after each replacement, until no mark is left; this ends
        // because the inserted name does not contain the mark.
        for (auto at = sql.find("{R}"); at != std::string::npos; at = sql.find("{R}"))
            sql.replace(at, 3, role);
        for (auto at = sql.find("{S}"); at != std::string::npos; at = sql.find("{S}"))
            sql.replace(at, 3, m_schema);
        // With empty grants the role can log in but is given nothing in the schema.
        if (!sql.empty()) TestServer::Exec(sql);
        return role;
    }

protected:
    // What the server holds of the store: its counters, its definitions and every record,
    // as text.
    std::string ServerState() {
        return TestServer::Value(
            "SELECT coalesce((SELECT string_agg(key || '=' || value, ',' ORDER BY key) FROM " +
            m_schema +
            ".meta), '') || ';' || coalesce((SELECT string_agg(key || ':' || library || ':' || "
            "name, ',' ORDER BY key) FROM " +
            m_schema +
            ".dpds), '') || ';' || coalesce((SELECT string_agg(id || ':' || dpd || ':' || "
            "version || ':' || md5(vals), ',' ORDER BY id) FROM " +
            m_schema + ".serials), '')");
    }

    std::string m_schema;
    std::string m_store;
};

TEST_F(CliServerStoreTest, FirstUseSetsUpTheStandardCatalogueAndALibraryMovesBothWays) {
    const std::filesystem::path file = Temp("store.db");
    ASSERT_EQ(RunOn(file, {"init"}).exitCode, 0);
    const CliResult types = RunOn(file, {"types"});
    const CliResult made = RunOn(file, {"new", "风管管材", "名称=搬家", "密度=42"});
    ASSERT_EQ(made.exitCode, 0) << made.err;

    // The first command on an empty database sets the store up, as on a new file.
    const CliResult first = Run({"--store", m_store, "types"});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, types.out);
    EXPECT_EQ(TestServer::Value("SELECT value FROM " + m_schema + ".meta WHERE key = 'format'"),
              "2");

    const std::string fromFile = RunOn(file, {"dump"}).out;
    const CliResult load = Run({"--store", m_store, "load", "-"}, fromFile);
    ASSERT_EQ(load.exitCode, 0) << load.err;
    const CliResult dump = Run({"--store", m_store, "dump"});
    EXPECT_EQ(dump.out, fromFile);
    const std::filesystem::path back = Temp("back.db");
    ASSERT_EQ(RunOn(back, {"load", "-"}, dump.out).exitCode, 0);
    EXPECT_EQ(RunOn(back, {"dump"}).out, fromFile);

    // The address may come from the environment too.
    const CliResult fromEnvironment = Run({"show", made.out.substr(0, made.out.size() - 1)}, "",
                                          {{"KESMATERIAL_STORE", m_store}});
    EXPECT_EQ(fromEnvironment.exitCode, 0) << fromEnvironment.err;
    EXPECT_NE(fromEnvironment.out.find("搬家"), std::string::npos) << fromEnvironment.out;
}

// One refusal: how to get an address that cannot serve, the command to run on it and a part of the
// expected message. The address is a function and not a string because the cases are listed before
// any test has its schema, and because some of them first make roles or tables on the server. The
// name becomes part of the test's name, so it must consist of letters and digits.
struct BadStore {
    const char* name;
    // Prepares the server and gives the address to use; `self` is the test.
    std::function<std::string(CliServerStoreTest& self, const std::string& schema)> address;
    std::vector<std::string> command;
    const char* says;  // part of the one error line
};

void PrintTo(const BadStore& s, std::ostream* os) {
    *os << s.name << " (" << ::testing::PrintToString(s.command) << " says \"" << s.says << "\")";
}

class CliServerStoreRefusalTest : public CliServerStoreTest,
                                  public ::testing::WithParamInterface<BadStore> {};

// Every refusal: exit status 3, one line, no password anywhere, the server as it was.
TEST_P(CliServerStoreRefusalTest, OneLineExitThreeNoPasswordNothingWritten) {
    // A store to leave alone; the cases that use another schema or database must not touch it.
    ASSERT_EQ(Run({"--store", m_store, "types"}).exitCode, 0);
    // Runs after the store was set up, so that the grants of a new role find its tables, and
    // before the picture of the server is taken, because the NewerFormat case changes a counter of
    // this very store.
    const std::string address = GetParam().address(*this, m_schema);
    // Read through the test's own address, not the one under test. The file is written for each
    // case but matters only to a command that contains the {DOC} mark.
    WriteBytes(Temp("doc.json"), Run({"--store", m_store, "dump"}).out);
    const std::string before = ServerState();
    std::vector<std::string> args = {"--store", address};
    // The mark is replaced here because the document lies in the temporary folder, whose name is
    // known only while the test runs.
    for (const std::string& arg : GetParam().command)
        args.push_back(arg == "{DOC}" ? TempPath("doc.json") : arg);
    const CliResult result = Run(args);
    EXPECT_EQ(result.exitCode, 3) << result.err;
    // The line break is searched from the front and must be the last character, so a second line
    // fails. The prefix check that follows rules out empty text.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_EQ(result.err.rfind("kesmaterial: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(kPassword), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find(kPassword), std::string::npos) << result.out;
    // Looks at the test's own schema, even when the address led to another schema or database:
    // those cases must not spill over into this store.
    EXPECT_EQ(ServerState(), before);
}

// Replaces the first occurrence only and gives the text back unchanged if there is none, so a
// caller depends on the address really containing what it looks for.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The grants the office guide gives a group (the SQL of docs/office-guide.md), with {S} for
// the store's schema and {R} for the role: the readers and engineers of these tests hold the
// rights an office sets up from the guide.
std::string GuideGrants(const std::string& group) {
    std::ifstream guide(std::filesystem::path(KES_SOURCE_DIR) / "docs" / "office-guide.md");
    const std::string to = " TO " + group + ";";
    std::string grants;
    for (std::string line; std::getline(guide, line);) {
        const auto end = line.find(to);
        if (line.rfind("GRANT ", 0) != 0 || end == std::string::npos) continue;
        std::string grant = line.substr(0, end) + " TO {R};";
        for (auto at = grant.find("kesmaterial"); at != std::string::npos;
             at = grant.find("kesmaterial"))
            grant.replace(at, std::string("kesmaterial").size(), "{S}");
        grants += grant;
    }
    EXPECT_FALSE(grants.empty()) << "the office guide grants nothing to " << group;
    return grants;
}
std::string ReaderGrants() { return GuideGrants("readers"); }
std::string EngineerGrants() { return GuideGrants("engineers"); }
// In a command: the store's own dump, which `load` takes.
const char* kDocument = "{DOC}";

INSTANTIATE_TEST_SUITE_P(
    Addresses, CliServerStoreRefusalTest,
    ::testing::Values(BadStore{"NoServerAtTheSocket",
                               [](CliServerStoreTest& self, const std::string&) {
                                   return "postgresql://u:" + kPassword +
                                          "@/postgres?host=" + self.TempPath("nowhere");
                               },
                               {"types"},
                               "cannot connect to the server"},
                      BadStore{"WrongDatabase",
                               [](auto&, const std::string& schema) {
                                   return Replace(TestServer::StoreUri(schema), "/postgres?",
                                                  "/no_such_database?");
                               },
                               {"types"},
                               "no_such_database"},
                      BadStore{"WrongPassword",
                               [](CliServerStoreTest& self, const std::string& schema) {
                                   const std::string role = self.Role("wrong", ReaderGrants());
                                   return Replace(TestServer::StoreUri(schema, role, kPassword),
                                                  kPassword, kPassword + "x");
                               },
                               {"types"},
                               // The server says "password ...", PgBouncer "SASL ...".
                               "authentication failed"},
                      BadStore{"ReadOnlyRoleSaves",
                               [](CliServerStoreTest& self, const std::string& schema) {
                                   return TestServer::StoreUri(
                                       schema, self.Role("reader", ReaderGrants()), kPassword);
                               },
                               {"new", "风管管材"},
                               "no right to make this change"},
                      BadStore{"EngineerLoads",
                               [](CliServerStoreTest& self, const std::string& schema) {
                                   return TestServer::StoreUri(
                                       schema, self.Role("engineer", EngineerGrants()), kPassword);
                               },
                               {"load", kDocument},
                               "no right to make this change"},
                      BadStore{"ForeignSchema",
                               [](auto&, const std::string& schema) {
                                   TestServer::Exec(
                                       "CREATE SCHEMA " + schema + "_x; CREATE TABLE " + schema +
                                       "_x.meta(key text, value bigint); INSERT INTO " + schema +
                                       "_x.meta VALUES('format', 1)");
                                   return TestServer::StoreUri(schema + "_x");
                               },
                               {"new", "风管管材"},
                               "not a KesMaterial store"},
                      BadStore{"SchemaWithoutOurTables",
                               [](auto&, const std::string& schema) {
                                   TestServer::Exec("CREATE SCHEMA " + schema +
                                                    "_y; CREATE TABLE " + schema + "_y.t(a int)");
                                   return TestServer::StoreUri(schema + "_y");
                               },
                               {"types"},
                               "not a KesMaterial store"},
                      BadStore{"NewerFormat",
                               [](auto&, const std::string& schema) {
                                   TestServer::Exec("UPDATE " + schema +
                                                    ".meta SET value = 3 WHERE key = 'format'");
                                   return TestServer::StoreUri(schema);
                               },
                               {"new", "风管管材"},
                               "newer version of KesMaterial"}),
    [](const ::testing::TestParamInfo<BadStore>& test) { return std::string(test.param.name); });

const char* kLibrarianGrants =
    "GRANT USAGE ON SCHEMA {S} TO {R}; GRANT ALL ON ALL TABLES IN SCHEMA {S} TO {R};"
    "GRANT ALL ON ALL SEQUENCES IN SCHEMA {S} TO {R};";
// The role that sets the store up, and so owns it. Tests run side by side, and two grants on
// the one database at once fail with "tuple concurrently updated": they take turns.
const char* kOwnerGrants =
    "BEGIN; SELECT pg_advisory_xact_lock(hashtext('kes tests: grants on the database'));"
    "GRANT CREATE ON DATABASE postgres TO {R}; COMMIT;";

// A statement run by hand on the server by a role with the engineer's grants. In its text
// {S} is the schema, {SYSTEM} and {USER} the keys of the definitions outside and inside the
// user library.
struct HandSql {
    const char* name;
    const char* sql;
};

// What the client does for an engineer: the server lets each of them change a row.
const HandSql kEngineerMay[] = {
    {"LockTheEpochAsEverySaveDoes", "SELECT value FROM {S}.meta WHERE key = 'epoch' FOR SHARE"},
    {"CountTheSave", "UPDATE {S}.meta SET value = value + 1 WHERE key = 'generation'"},
    {"ChangeAUserMaterial", "UPDATE {S}.serials SET pos = pos + 1000 WHERE dpd IN ({USER})"},
    {"MakeAUserDefinition",
     "INSERT INTO {S}.dpds(key, library, seq, name) SELECT max(key) + 1, (SELECT key FROM "
     "{S}.libraries WHERE name = 'User'), 1000, 'own' FROM {S}.dpds"},
    {"AddAUserMaterial",
     "INSERT INTO {S}.serials(id, dpd, pos, guid, product, shape, image, vals, version) "
     "SELECT max(id) + 1000, (SELECT max(key) FROM {S}.dpds WHERE key IN ({USER})), 5000, "
     "gen_random_uuid()::text, 0, 0, 0, '\\x00000000'::bytea, 0 FROM {S}.serials"},
    {"DeleteAUserMaterial",
     "DELETE FROM {S}.serials WHERE id = (SELECT min(id) FROM {S}.serials WHERE dpd IN "
     "({USER}))"},
};

// What only a librarian may do: the server changes nothing of it for an engineer.
const HandSql kEngineerMayNot[] = {
    {"ChangeSystemMaterials", "UPDATE {S}.serials SET vals = ''::bytea WHERE dpd IN ({SYSTEM})"},
    {"DeleteSystemMaterials", "DELETE FROM {S}.serials WHERE dpd IN ({SYSTEM})"},
    {"MoveAUserMaterialIntoASystemType",
     "UPDATE {S}.serials SET dpd = (SELECT max(key) FROM {S}.dpds WHERE key IN ({SYSTEM})) "
     "WHERE dpd IN ({USER})"},
    {"AddAMaterialToASystemType",
     "INSERT INTO {S}.serials(id, dpd, pos, guid, product, shape, image, vals, version) "
     "SELECT max(id) + 1000, (SELECT max(key) FROM {S}.dpds WHERE key IN ({SYSTEM})), 5000, "
     "gen_random_uuid()::text, 0, 0, 0, '\\x00000000'::bytea, 0 FROM {S}.serials"},
    {"AddADefinitionToTheSystemLibrary",
     "INSERT INTO {S}.dpds(key, library, seq, name) SELECT max(key) + 1, (SELECT min(key) "
     "FROM {S}.libraries WHERE name <> 'User'), 1000, 'forged' FROM {S}.dpds"},
    {"ChangeTheFormat", "UPDATE {S}.meta SET value = 3 WHERE key = 'format'"},
    {"ChangeTheApplicationId", "UPDATE {S}.meta SET value = 0 WHERE key = 'application_id'"},
    // As a load does: every other program would take the whole store as replaced.
    {"CountAReplacement", "UPDATE {S}.meta SET value = value + 1 WHERE key = 'epoch'"},
    {"RenameTheSaveCounter", "UPDATE {S}.meta SET key = 'format2' WHERE key = 'generation'"},
};

// What no program of ours writes, sent by hand with the engineer's grants: each would break
// the library for every role (commands that fail, a dump that no longer loads). {MINE} is
// the id of a user material.
const HandSql kEngineerBreaks[] = {
    {"ValuesCutShort", "UPDATE {S}.serials SET vals = '\\x01'::bytea WHERE id = {MINE}"},
    {"ValuesPastTheirEnd",
     "UPDATE {S}.serials SET vals = '\\x010000000200000005000000'::bytea WHERE id = {MINE}"},
    {"ValuesOutOfOrder",
     "UPDATE {S}.serials SET vals = '\\x02000000020000000200000003000000010000004100'::bytea "
     "WHERE id = {MINE}"},
    {"AMaterialWithGarbageValues",
     "INSERT INTO {S}.serials(id, dpd, pos, guid, product, shape, image, vals, version) "
     "SELECT max(id) + 1000, (SELECT dpd FROM {S}.serials WHERE id = {MINE}), 5000, "
     "gen_random_uuid()::text, 0, 0, 0, '\\xffffffff'::bytea, 0 FROM {S}.serials"},
    {"ASystemMaterialsGuid",
     "UPDATE {S}.serials SET guid = (SELECT min(guid) FROM {S}.serials WHERE dpd IN ({SYSTEM})) "
     "WHERE id = {MINE}"},
    {"AGuidInCapitals", "UPDATE {S}.serials SET guid = upper(guid) WHERE id = {MINE}"},
    {"AnEmptyGuid", "UPDATE {S}.serials SET guid = '' WHERE id = {MINE}"},
    {"APlaceAtTheEnd", "UPDATE {S}.serials SET pos = 9223372036854775807 WHERE id = {MINE}"},
    {"ADefinitionKeyAtTheEnd",
     "INSERT INTO {S}.dpds(key, library, seq, name) SELECT 2147483647, key, 1000, '保温材料' "
     "FROM {S}.libraries WHERE name = 'User'"},
    {"TheSaveCounterAtItsEnd",
     "UPDATE {S}.meta SET value = 9223372036854775807 WHERE key = 'generation'"},
    {"TheSaveCounterBack", "UPDATE {S}.meta SET value = value - 1 WHERE key = 'generation'"},
    {"TheSaveCounterStill", "UPDATE {S}.meta SET value = value WHERE key = 'generation'"},
};

// Writes every system material over with what it holds.
const HandSql kTouchSystemMaterials = {"TouchSystemMaterials",
                                       "UPDATE {S}.serials SET pos = pos WHERE dpd IN ({SYSTEM})"};

class CliServerRightsTest : public CliServerStoreTest {
protected:
    void SetUp() override {
        CliServerStoreTest::SetUp();
        if (IsSkipped()) return;
        m_ownerUri = TestServer::StoreUri(m_schema, Role("owner", kOwnerGrants), kPassword);
        ASSERT_EQ(Run({"--store", m_ownerUri, "new", "风管管材", "名称=自有", "密度=9"}).exitCode,
                  0);
        m_engineerUri =
            TestServer::StoreUri(m_schema, Role("engineer", EngineerGrants()), kPassword);
    }

    TestServer::Outcome RunAt(const std::string& uri, const HandSql& statement) const {
        const std::string definitions = "SELECT d.key FROM " + m_schema + ".dpds d JOIN " +
                                        m_schema + ".libraries l ON l.key = d.library WHERE ";
        std::string sql = statement.sql;
        const auto put = [&sql](const std::string& name, const std::string& text) {
            for (auto at = sql.find(name); at != std::string::npos; at = sql.find(name))
                sql.replace(at, name.size(), text);
        };
        put("{SYSTEM}", definitions + "l.name <> 'User'");
        put("{USER}", definitions + "l.name = 'User'");
        put("{S}", m_schema);
        if (sql.find("{MINE}") != std::string::npos) put("{MINE}", Mine());
        return TestServer::RunAt(uri, sql);
    }

    // The id of the user material the fixture made.
    std::string Mine() const {
        return TestServer::Value("SELECT min(s.id) FROM " + m_schema + ".serials s JOIN " +
                                 m_schema + ".dpds d ON d.key = s.dpd JOIN " + m_schema +
                                 ".libraries l ON l.key = d.library WHERE l.name = 'User'");
    }

    // The checks of what the rows hold: the triggers and the unique GUIDs.
    std::string Checks() const {
        return TestServer::Value(
            "SELECT (SELECT count(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN "
            "pg_namespace n ON n.oid = c.relnamespace WHERE t.tgname = 'kes_check' AND "
            "n.nspname = '" +
            m_schema + "') || ',' || (to_regclass('" + m_schema + ".serials_guid') IS NOT NULL)");
    }

    // Leaves the store as the previous version set it up: row rights, no checks.
    void TakeTheChecksAway() const {
        for (const char* table : {"serials", "dpds", "meta"})
            TestServer::Exec("DROP TRIGGER kes_check ON " + m_schema + "." + table);
        TestServer::Exec("DROP INDEX " + m_schema + ".serials_guid");
    }

    // Every role's commands work: lookups, saves, and a dump that the owner loads again.
    void ExpectEveryCommandWorks() {
        const CliResult made = Run({"--store", m_engineerUri, "new", "保温材料", "名称=照常"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const std::string guid = made.out.substr(0, made.out.size() - 1);
        for (const std::vector<std::string>& command :
             std::vector<std::vector<std::string>>{{"types"},
                                                   {"list", "风管管材"},
                                                   {"show", guid},
                                                   {"set", guid, "密度=3"},
                                                   {"names", "保温层"},
                                                   {"delete", guid}}) {
            std::vector<std::string> args = {"--store", m_engineerUri};
            args.insert(args.end(), command.begin(), command.end());
            const CliResult result = Run(args);
            EXPECT_EQ(result.exitCode, 0) << command[0] << ": " << result.err;
        }
        const CliResult dump = Run({"--store", m_ownerUri, "dump"});
        ASSERT_EQ(dump.exitCode, 0) << dump.err;
        const CliResult load = Run({"--store", m_ownerUri, "load", "-"}, dump.out);
        EXPECT_EQ(load.exitCode, 0) << load.err;
        EXPECT_EQ(Run({"--store", m_ownerUri, "dump"}).out, dump.out);
    }

    long long RowRights() const {
        return std::stoll(TestServer::Value(
            "SELECT count(*) FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid JOIN "
            "pg_namespace n ON n.oid = c.relnamespace WHERE c.relrowsecurity AND n.nspname = '" +
            m_schema + "'"));
    }

    // Leaves the store as the previous version set it up.
    void TakeTheRowRightsAway() const {
        for (const char* table : {"meta", "dpds", "serials"}) {
            TestServer::Exec("DROP POLICY kes_reads ON " + m_schema + "." + table +
                             "; DROP POLICY kes_writes ON " + m_schema + "." + table +
                             "; ALTER TABLE " + m_schema + "." + table +
                             " DISABLE ROW LEVEL SECURITY");
        }
    }

    std::string m_ownerUri;
    std::string m_engineerUri;
};

// The right to change only user materials holds on the server itself, for whoever writes
// SQL by hand with the engineer's grants, and leaves the client's own statements alone.
TEST_F(CliServerRightsTest, AnEngineersRoleWritesOnlyUserRowsWhateverItSends) {
    for (const HandSql& statement : kEngineerMayNot) {
        const std::string before = ServerState();
        const TestServer::Outcome outcome = RunAt(m_engineerUri, statement);
        // Refused for want of the right, or by the checks of what the row holds.
        EXPECT_TRUE(outcome.state == "42501" || outcome.state == "23514" ||
                    (outcome.state.empty() && outcome.rows == 0))
            << statement.name << ": " << outcome.state << ", " << outcome.rows << " rows";
        EXPECT_EQ(ServerState(), before) << statement.name;
    }
    for (const HandSql& statement : kEngineerMay) {
        const TestServer::Outcome outcome = RunAt(m_engineerUri, statement);
        EXPECT_EQ(outcome.state, "") << statement.name;
        EXPECT_GE(outcome.rows, 1) << statement.name;
    }
}

// What no program of ours would write, an engineer's SQL cannot write either: the server
// refuses it, and every role goes on working.
TEST_F(CliServerRightsTest, AnEngineersRoleCannotBreakTheLibraryForTheOthers) {
    for (const HandSql& statement : kEngineerBreaks) {
        const std::string before = ServerState();
        const TestServer::Outcome outcome = RunAt(m_engineerUri, statement);
        EXPECT_TRUE(outcome.state == "23514" || outcome.state == "23505")
            << statement.name << ": " << outcome.state << ", " << outcome.rows << " rows";
        EXPECT_EQ(ServerState(), before) << statement.name;
    }
    ExpectEveryCommandWorks();
    // The counter still counts, by one, as every save does.
    EXPECT_EQ(RunAt(m_engineerUri, {"CountTheSave",
                                    "UPDATE {S}.meta SET value = value + 1 "
                                    "WHERE key = 'generation'"})
                  .state,
              "");
}

// Through the tool too: a document that gives two records one GUID, loaded unchecked by the
// owner, is refused by the server and changes nothing.
TEST_F(CliServerRightsTest, ALoadThatRepeatsAGuidIsRefusedByTheServer) {
    std::string document = Run({"--store", m_ownerUri, "dump"}).out;
    const std::string mine =
        TestServer::Value("SELECT guid FROM " + m_schema + ".serials WHERE id = " + Mine());
    const std::string system =
        TestServer::Value("SELECT min(s.guid) FROM " + m_schema + ".serials s JOIN " + m_schema +
                          ".dpds d ON d.key = s.dpd JOIN " + m_schema +
                          ".libraries l ON l.key = d.library WHERE l.name <> 'User'");
    document.replace(document.find(mine), mine.size(), system);
    const std::string before = ServerState();
    const CliResult load = Run({"--store", m_ownerUri, "load", "--no-check", "-"}, document);
    EXPECT_EQ(load.exitCode, 3);
    EXPECT_EQ(load.err.find('\n'), load.err.size() - 1) << load.err;
    EXPECT_NE(load.err.find("same GUID"), std::string::npos) << load.err;
    EXPECT_EQ(ServerState(), before);
}

// A store set up before the checks has none: the engineer's garbage lands, every command
// still serves the rest of the library with a warning that names the record, and the
// engineer's `delete GUID` removes it. The owner's next open sets the checks up.
TEST_F(CliServerRightsTest, AnOlderStoreServesItsDamagedRecordsAndGetsItsChecks) {
    TakeTheChecksAway();
    EXPECT_EQ(Checks(), "0,false");
    const std::string mine = Mine();
    const std::string guid =
        TestServer::Value("SELECT guid FROM " + m_schema + ".serials WHERE id = " + mine);
    EXPECT_EQ(RunAt(m_engineerUri, kEngineerBreaks[0]).state, "");

    const CliResult list = Run({"--store", m_engineerUri, "list", "风管管材"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out.find(guid), std::string::npos) << list.out;
    EXPECT_NE(list.err.find("warning"), std::string::npos) << list.err;
    EXPECT_NE(list.err.find("record " + mine + " (GUID '" + guid + "')"), std::string::npos)
        << list.err;
    EXPECT_NE(list.err.find("unreadable"), std::string::npos) << list.err;
    EXPECT_EQ(list.err.find(kPassword), std::string::npos) << list.err;
    // A new material may take the name the left-out one had.
    EXPECT_EQ(Run({"--store", m_engineerUri, "new", "风管管材", "名称=自有"}).exitCode, 0);
    ExpectEveryCommandWorks();  // the owner's load drops the damaged record with the rest
    EXPECT_EQ(Checks(), "3,true");
    EXPECT_EQ(RunAt(m_engineerUri, kEngineerBreaks[0]).state, "23514");

    // Damage from before the checks, removed by its GUID.
    TestServer::Exec("ALTER TABLE " + m_schema + ".serials DISABLE TRIGGER kes_check");
    EXPECT_EQ(RunAt(m_engineerUri, kEngineerBreaks[0]).state, "");
    TestServer::Exec("ALTER TABLE " + m_schema + ".serials ENABLE TRIGGER kes_check");
    const std::string damaged =
        TestServer::Value("SELECT guid FROM " + m_schema + ".serials WHERE id = " + Mine());
    const CliResult removed = Run({"--store", m_engineerUri, "delete", damaged});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    const CliResult after = Run({"--store", m_engineerUri, "types"});
    EXPECT_EQ(after.err, "");
    EXPECT_EQ(TestServer::Value("SELECT count(*) FROM " + m_schema + ".serials WHERE guid = '" +
                                damaged + "'"),
              "0");
}

// An older store whose GUIDs repeat already cannot have them unique at once: it gets every
// other check, and the unique GUIDs at the owner's first open after the repeat is gone.
TEST_F(CliServerRightsTest, AnOlderStoreWithARepeatedGuidGetsUniqueGuidsOnceItIsGone) {
    TakeTheChecksAway();
    const std::string mine = Mine();
    EXPECT_EQ(RunAt(m_engineerUri, kEngineerBreaks[4]).state, "");
    const CliResult repeated = Run({"--store", m_ownerUri, "types"});
    EXPECT_EQ(repeated.exitCode, 0) << repeated.err;
    EXPECT_EQ(Checks(), "3,false");
    EXPECT_EQ(RunAt(m_engineerUri, kEngineerBreaks[0]).state, "23514");

    TestServer::Exec("DELETE FROM " + m_schema + ".serials WHERE id = " + mine);
    EXPECT_EQ(Run({"--store", m_ownerUri, "types"}).exitCode, 0);
    EXPECT_EQ(Checks(), "3,true");
}

// The owner and a role with the librarian's grants change the whole library: by hand, and
// by a load.
TEST_F(CliServerRightsTest, ALibrarianChangesTheWholeLibrary) {
    const std::filesystem::path file = Temp("store.db");
    ASSERT_EQ(RunOn(file, {"new", "保温材料", "名称=搬来"}).exitCode, 0);
    const std::string document = RunOn(file, {"dump"}).out;
    const std::string librarian =
        TestServer::StoreUri(m_schema, Role("librarian", kLibrarianGrants), kPassword);
    const CliResult load = Run({"--store", librarian, "load", "-"}, document);
    ASSERT_EQ(load.exitCode, 0) << load.err;
    EXPECT_EQ(Run({"--store", m_ownerUri, "dump"}).out, document);
    for (const std::string& uri : {librarian, m_ownerUri}) {
        const TestServer::Outcome changed = RunAt(uri, kTouchSystemMaterials);
        EXPECT_EQ(changed.state, "") << uri;
        EXPECT_GT(changed.rows, 0) << uri;
    }
}

// A store set up by the previous version has no row rights: a role that does not own it
// uses it as it is; the owner's next open sets them up.
TEST_F(CliServerRightsTest, AnOlderStoreGetsItsRowRightsWhenItsOwnerOpensIt) {
    EXPECT_EQ(RowRights(), 6);
    TakeTheRowRightsAway();
    const CliResult engineer = Run({"--store", m_engineerUri, "new", "风管管材", "名称=旧库"});
    EXPECT_EQ(engineer.exitCode, 0) << engineer.err;
    EXPECT_EQ(RowRights(), 0);
    EXPECT_GT(RunAt(m_engineerUri, kTouchSystemMaterials).rows, 0);

    const CliResult owner = Run({"--store", m_ownerUri, "types"});
    EXPECT_EQ(owner.exitCode, 0) << owner.err;
    EXPECT_EQ(owner.err, "");
    EXPECT_EQ(RowRights(), 6);
    EXPECT_EQ(RunAt(m_engineerUri, kTouchSystemMaterials).rows, 0);
    const CliResult list = Run({"--store", m_engineerUri, "list", "风管管材"});
    EXPECT_NE(list.out.find("旧库"), std::string::npos) << list.out << list.err;
}

// Something else holds a table of the store (a dump, say): the owner's open does not wait
// for it to set the row rights up, and the next open after it let go does.
TEST_F(CliServerRightsTest, AnUpgradeThatCannotLockTheTablesSoonWaitsForTheNextOpen) {
    TakeTheRowRightsAway();
    std::unique_ptr<PGconn, decltype(&PQfinish)> holder(PQconnectdb(TestServer::AdminUri().c_str()),
                                                        &PQfinish);
    PQclear(PQexec(holder.get(),
                   ("BEGIN; LOCK TABLE " + m_schema + ".serials IN ACCESS SHARE MODE").c_str()));
    ASSERT_EQ(PQtransactionStatus(holder.get()), PQTRANS_INTRANS) << PQerrorMessage(holder.get());
    const CliResult held = Run({"--store", m_ownerUri, "types"});
    EXPECT_EQ(held.exitCode, 0) << held.err;
    EXPECT_EQ(held.err, "");
    EXPECT_EQ(RowRights(), 0);

    holder.reset();
    ASSERT_EQ(Run({"--store", m_ownerUri, "types"}).exitCode, 0);
    EXPECT_EQ(RowRights(), 6);
}

// A reader browses; only its saves are refused (above).
TEST_F(CliServerStoreTest, AReadOnlyRoleBrowses) {
    ASSERT_EQ(Run({"--store", m_store, "new", "风管管材", "名称=可见"}).exitCode, 0);
    const std::string reader = Role("reader", ReaderGrants());
    const CliResult list =
        Run({"--store", TestServer::StoreUri(m_schema, reader, kPassword), "list", "风管管材"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("可见"), std::string::npos) << list.out;
}

// An engineer adds, changes and deletes user materials, including the first of a type.
TEST_F(CliServerStoreTest, AnEngineerChangesUserMaterials) {
    ASSERT_EQ(Run({"--store", m_store, "types"}).exitCode, 0);
    const std::string engineer =
        TestServer::StoreUri(m_schema, Role("engineer", EngineerGrants()), kPassword);
    for (const char* type : {"风管管材", "保温材料"}) {
        const CliResult made = Run({"--store", engineer, "new", type, "密度=77"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const std::string guid = made.out.substr(0, made.out.size() - 1);
        const CliResult set = Run({"--store", engineer, "set", guid, "密度=78"});
        EXPECT_EQ(set.exitCode, 0) << set.err;
        EXPECT_NE(Run({"--store", engineer, "show", guid}).out.find("78"), std::string::npos);
        const CliResult gone = Run({"--store", engineer, "delete", guid});
        EXPECT_EQ(gone.exitCode, 0) << gone.err;
    }
}

// The schema's name is the user's to choose: one with a quote, capitals and CJK in it is made,
// saved to (new records take their version from its sequence) and read like any other.
TEST_F(CliServerStoreTest, AnyNameOfSchemaServes) {
    const std::string schema = TestServer::UniqueName("O'Neil_材料");
    const std::string store = TestServer::StoreUri("\"" + schema + "\"");
    const CliResult made = Run({"--store", store, "new", "风管管材", "名称=引号", "密度=5"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string guid = made.out.substr(0, made.out.size() - 1);
    const CliResult set = Run({"--store", store, "set", guid, "密度=6"});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    const CliResult show = Run({"--store", store, "show", guid});
    EXPECT_NE(show.out.find("引号"), std::string::npos) << show.out << show.err;
    EXPECT_EQ(TestServer::Value("SELECT count(*) FROM pg_namespace WHERE nspname = '" +
                                Replace(schema, "'", "''") + "'"),
              "1");
}

// A load that the server refuses in the middle of its batch leaves nothing in the server's
// session that fails the next load: through a pooler in transaction mode that session
// serves the next program too, with the statements the refused batch prepared.
TEST_F(CliServerStoreTest, ALoadRefusedInItsBatchLeavesTheSessionFitForTheNext) {
    ASSERT_EQ(Run({"--store", m_store, "new", "风管管材", "名称=甲"}).exitCode, 0);
    ASSERT_EQ(Run({"--store", m_store, "new", "风管管材", "名称=乙"}).exitCode, 0);
    const std::string good = Run({"--store", m_store, "dump"}).out;
    // Two user materials of one type with one name: the server's unique name refuses it.
    WriteBytes(Temp("same-names.json"), Replace(good, "\"乙\"", "\"甲\""));
    WriteBytes(Temp("good.json"), good);
    for (int round = 0; round < 3; ++round) {
        const CliResult refused =
            Run({"--store", m_store, "load", "--no-check", TempPath("same-names.json")});
        EXPECT_EQ(refused.exitCode, 3) << refused.err;
        const CliResult loaded = Run({"--store", m_store, "load", TempPath("good.json")});
        EXPECT_EQ(loaded.exitCode, 0) << loaded.err;
    }
    EXPECT_EQ(Run({"--store", m_store, "dump"}).out, good);
}

// The schema of an address's search_path is the one the server, psql and the office guide's
// GRANTs read there: unquoted names in lower case, quoted ones as they stand.
TEST_F(CliServerStoreTest, TheSchemaIsTheOneTheServerReadsInTheSearchPath) {
    const std::string name = TestServer::UniqueName("Office");
    std::string lower = name;
    std::string upper = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Form {
        std::string searchPath;
        std::string schema;
    };
    const Form forms[] = {
        {name, lower},
        {lower, lower},
        {upper, lower},
        {name + ",public", lower},
        // A blank in the options is written with a backslash before it.
        {"\\ " + name + "\\ ,\\ public", lower},
        {"\"" + name + "\"", name},
        {"\"" + name + "\",\\ public", name},
        {"\"" + name + "\\ \"\"2\"\"\"", name + " \"2\""},
    };
    const CliResult made =
        Run({"--store", TestServer::StoreUri(name), "new", "风管管材", "名称=同一库"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    for (const Form& form : forms) {
        const std::string uri = TestServer::StoreUri(form.searchPath);
        const CliResult list = Run({"--store", uri, "list", "风管管材"});
        EXPECT_EQ(list.exitCode, 0) << form.searchPath << ": " << list.err;
        EXPECT_EQ(list.out.find("同一库") != std::string::npos, form.schema == lower)
            << form.searchPath;
        // The server reads the same name: once the store is there, it is the session's schema
        // (a pooler passes no options on to the server).
        if (!TestServer::ThroughPooler()) {
            EXPECT_EQ(TestServer::ValueAt(uri, "SELECT current_schema()"), form.schema)
                << form.searchPath;
        }
    }
    EXPECT_EQ(TestServer::Value("SELECT string_agg(nspname, '|' ORDER BY nspname) FROM "
                                "pg_namespace WHERE lower(nspname) LIKE '" +
                                lower + "%'"),
              name + "|" + name + " \"2\"|" + lower);
}

// A search_path that names no schema we can use is refused before anything is made.
TEST_F(CliServerStoreTest, ASearchPathWithoutAUsableSchemaIsRefused) {
    for (const std::string searchPath : {"\"unclosed", "$user", "\"$user\",public"}) {
        const CliResult result = Run({"--store", TestServer::StoreUri(searchPath), "types"});
        EXPECT_EQ(result.exitCode, 3) << searchPath;
        EXPECT_NE(result.err.find("no usable schema"), std::string::npos)
            << searchPath << ": " << result.err;
    }
}

// A password in the address is never shown, in whatever part of it.
TEST_F(CliServerStoreTest, MessagesShowTheAddressWithoutItsPassword) {
    // The password stands once in the login part before the @ and once as a query parameter, under
    // both spellings of the scheme. Both lead to a socket folder that does not exist, so the
    // message that shows the address is certain to come.
    for (const std::string& address :
         {"postgresql://someone:" + kPassword + "@/postgres?host=" + TempPath("nowhere"),
          "postgres:///postgres?host=" + TempPath("nowhere") + "&password=" + kPassword +
              "&user=x"}) {
        const CliResult result = Run({"--store", address, "types"});
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_EQ(result.err.find(kPassword), std::string::npos) << result.err;
        // The stars show that the address is still printed with the password masked; leaving the
        // address out would satisfy the check above but not this one.
        EXPECT_NE(result.err.find("***"), std::string::npos) << result.err;
    }
}

// The history on the server is the server's: who saved is the role it saw, whatever the
// client says; an engineer's SQL can add entries under its own name only, and neither change
// nor delete one, even given every right on the table; only the librarian prunes.
TEST_F(CliServerRightsTest, TheHistoryNamesTheRoleAndOnlyTheLibrarianRemovesEntries) {
    const std::string engineer = TestServer::ValueAt(m_engineerUri, "SELECT session_user");
    const std::string owner = TestServer::ValueAt(m_ownerUri, "SELECT session_user");
    // A client that claims to be the owner, as far as a client can claim anything.
    const CliResult made = Run({"--store", m_engineerUri, "new", "风管管材", "名称=工程师的"}, "",
                               {{"PGAPPNAME", owner}, {"USER", owner}, {"LOGNAME", owner}});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string guid = made.out.substr(0, made.out.size() - 1);
    const CliResult history = Run({"--store", m_engineerUri, "history", guid});
    ASSERT_EQ(history.exitCode, 0) << history.err;
    EXPECT_NE(history.out.find("\t" + engineer + "\tnew\t"), std::string::npos) << history.out;

    const std::string count = "SELECT count(*) FROM " + m_schema + ".history";
    const std::string entries = TestServer::Value(count);
    const HandSql kept[] = {
        {"DeleteAnEntry", "DELETE FROM {S}.history"},
        {"ChangeWho", "UPDATE {S}.history SET who = 'someone else'"},
        {"EmptyTheTable", "TRUNCATE {S}.history"},
    };
    for (const HandSql& statement : kept) {
        EXPECT_EQ(RunAt(m_engineerUri, statement).state, "42501") << statement.name;
        EXPECT_EQ(TestServer::Value(count), entries) << statement.name;
    }
    // With every right on the table the server still keeps the rows.
    TestServer::Exec("GRANT ALL ON " + m_schema + ".history TO " + engineer);
    for (const HandSql& statement : kept) {
        EXPECT_EQ(RunAt(m_engineerUri, statement).state, "42501") << statement.name;
        EXPECT_EQ(TestServer::Value(count), entries) << statement.name;
    }
    const HandSql forged = {
        "AnEntryInTheOwnersName",
        "INSERT INTO {S}.history(revision, seq, at, who, action, guid, what) VALUES(1, 77, "
        "'2000-01-01', '"
        "{OWNER}"
        "', 'set', 'x', '{}')"};
    std::string forgedSql = forged.sql;
    forgedSql.replace(forgedSql.find("{OWNER}"), std::string("{OWNER}").size(), owner);
    EXPECT_EQ(RunAt(m_engineerUri, {forged.name, forgedSql.c_str()}).state, "");
    EXPECT_EQ(TestServer::Value("SELECT who || ',' || (at > '2001-01-01') FROM " + m_schema +
                                ".history WHERE seq = 77"),
              engineer + ",true");

    // A save the server refuses (an engineer's load of the whole library) leaves no entry.
    const std::string counted = TestServer::Value(count);
    const CliResult dump = Run({"--store", m_engineerUri, "dump"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(Run({"--store", m_engineerUri, "load", "-"}, dump.out).exitCode, 3);
    EXPECT_EQ(TestServer::Value(count), counted);

    // Pruning: refused to the engineer, done and recorded for the librarian.
    const std::string before = TestServer::Value(count);
    const CliResult refused =
        Run({"--store", m_engineerUri, "history", "--prune-before", "2999-01-01"});
    EXPECT_EQ(refused.exitCode, 3) << refused.err;
    EXPECT_EQ(TestServer::Value(count), before);
    const CliResult pruned =
        Run({"--store", m_ownerUri, "history", "--prune-before", "2999-01-01"});
    ASSERT_EQ(pruned.exitCode, 0) << pruned.err;
    EXPECT_EQ(pruned.out, before + "\n");
    const CliResult left = Run({"--store", m_engineerUri, "history"});
    ASSERT_EQ(left.exitCode, 0) << left.err;
    EXPECT_NE(left.out.find("\t" + owner +
                            "\tprune\tentries before 2999-01-01T00:00:00Z: " + before + " → 0\n"),
              std::string::npos)
        << left.out;
    EXPECT_EQ(TestServer::Value(count), "1");
}

// A store of format 1 (0.1.0, no history) serves every role as it is; its owner's next open
// gives it the history, and from then on 0.1.0 programs refuse it as newer.
TEST_F(CliServerRightsTest, AStoreWithoutHistoryGetsItFromItsOwnerAndThenRecords) {
    TestServer::Exec("DROP TABLE " + m_schema + ".history; UPDATE " + m_schema +
                     ".meta SET value = 1 WHERE key = 'format'");
    const CliResult made = Run({"--store", m_engineerUri, "new", "风管管材", "名称=旧库里的"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const CliResult none = Run({"--store", m_engineerUri, "history"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(TestServer::Value("SELECT value FROM " + m_schema + ".meta WHERE key = 'format'"),
              "1");

    ASSERT_EQ(Run({"--store", m_ownerUri, "types"}).exitCode, 0);
    EXPECT_EQ(TestServer::Value("SELECT value FROM " + m_schema + ".meta WHERE key = 'format'"),
              "2");
    const std::string guid = made.out.substr(0, made.out.size() - 1);
    ASSERT_EQ(Run({"--store", m_engineerUri, "set", guid, "密度=12"}).exitCode, 0);
    const CliResult history = Run({"--store", m_engineerUri, "history", guid});
    EXPECT_NE(history.out.find("\tset\t密度: 7850 → 12\n"), std::string::npos) << history.out;
}

}  // namespace
}  // namespace clitest
