// The store's SQL is fixed text with bound values: data never changes what a statement
// does. Shown two ways: texts made of SQL go through a load, a set and a reopening exactly
// as they were, leaving the schema as it was; and a statement cannot be made from a string
// put together at run time (checked when this file compiles). (A store file whose own
// schema would run something is refused: HostileStoreFileTest.)

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include "ReliabilityFixture.h"
#include "sqlite/Sql.h"

namespace reliability {
namespace {

using Json = nlohmann::ordered_json;

const std::vector<std::string> kSqlTexts = {
    "'); DROP TABLE serials; --",
    "\"; DELETE FROM meta; --",
    "x' OR '1'='1",
    "'; ATTACH DATABASE 'attached.db' AS evil; CREATE TABLE evil.t(a); --",
    "'||(SELECT group_concat(name) FROM sqlite_schema)||'",
    "%s%n%x ?1 :name @p $v",
    std::string("a\0b", 3),
};

class SqlSafetyTest : public ReliabilityTest {};

TEST_F(SqlSafetyTest, TextsMadeOfSqlAreStoredAsTheyAreAndRunNothing) {
    // Every text of a document: names, units, defaults, GUIDs and values.
    Json document = Json::parse(CatalogueWithUserMaterials(0));
    Json& system = document["libraries"][1]["dpds"][0];
    int k = 0;
    const auto next = [&] { return kSqlTexts[static_cast<std::size_t>(k++) % kSqlTexts.size()]; };
    document["units"].push_back({{"unit", next()}, {"symbol", next()}});
    document["templates"].push_back(next());
    system["properties"][0]["default"] = next();
    system["properties"][1]["unit"] = next();
    for (Json& record : system["serials"]) {
        record["guid"] = next();
        for (auto& [column, text] : record["values"].items()) text = next() + column;
    }
    const auto store = Temp("store.db");
    const std::string expected = document.dump(2);
    // As it is: no GUID made of SQL is a GUID, and the check would refuse them before the SQL.
    ASSERT_EQ(Kesmaterial(store, {"load", "--no-check", "-"}, expected).exitCode, 0);
    EXPECT_EQ(IntegrityCheck(store), "ok");

    // A user material whose name is SQL, set through the catalogue.
    const RunResult made = Kesmaterial(store, {"new", system["name"].get<std::string>()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string guid = made.out.substr(0, made.out.find('\n'));
    const std::string name = "x');DELETE_FROM_serials;--";
    const RunResult set = Kesmaterial(store, {"set", guid, "名称=" + name});
    ASSERT_EQ(set.exitCode, 0) << set.err;

    const nlohmann::json dumped = nlohmann::json::parse(Dump(store));
    nlohmann::json withoutUser = dumped;
    withoutUser["libraries"][0]["dpds"] = nlohmann::json::array();
    EXPECT_EQ(withoutUser, nlohmann::json::parse(expected));
    EXPECT_NE(dumped.dump().find(name), std::string::npos);
    EXPECT_EQ(IntegrityCheck(store), "ok");
    EXPECT_FALSE(std::filesystem::exists(Temp("attached.db")));
    EXPECT_FALSE(std::filesystem::exists("attached.db"));
    // The store still opens, so its schema is exactly what it was.
    EXPECT_EQ(Kesmaterial(store, {"types"}).exitCode, 0);
}

// ---- the statements ----
// Every statement of the store is made by Statement or Exec, which take their SQL as an
// SqlText: one can be made only from a literal, at compile time. Text put together at run
// time does not compile, so no data can become SQL.

static_assert(std::is_constructible_v<kesdpm::SqlText, const char (&)[9]>);
static_assert(!std::is_constructible_v<kesdpm::SqlText, const char*>);
static_assert(!std::is_constructible_v<kesdpm::SqlText, char*>);
static_assert(!std::is_constructible_v<kesdpm::SqlText, std::string>);
static_assert(!std::is_constructible_v<kesdpm::SqlText, std::string_view>);
static_assert(!std::is_constructible_v<kesdpm::Statement, sqlite3*, const char*>);
static_assert(!std::is_constructible_v<kesdpm::Statement, sqlite3*, std::string>);
static_assert(!std::is_invocable_v<decltype(&kesdpm::Exec), sqlite3*, const char*>);
static_assert(!std::is_invocable_v<decltype(&kesdpm::Exec), sqlite3*, std::string>);

}  // namespace
}  // namespace reliability
