// The store's SQL is fixed text with bound values: data never changes what a statement
// does. Shown two ways: texts made of SQL go through a load, a set and a reopening exactly
// as they were, leaving the schema as it was; and every statement the store's sources run
// is a literal, not a string put together at run time. (A store file whose own schema
// would run something is refused: HostileStoreFileTest.)

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "ReliabilityFixture.h"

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
    ASSERT_EQ(Kesmaterial(store, {"load", "-"}, expected).exitCode, 0);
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

// ---- the sources ----

struct CallSite {
    std::string file;
    int line = 0;
    std::string sql;  // the SQL argument as written
};

// The text of `source` from the '(' at `open` to its ')', with string literals (raw ones
// included) skipped whole; split at the top-level commas.
std::vector<std::string> Arguments(const std::string& source, std::size_t open) {
    std::vector<std::string> args(1);
    int depth = 0;
    for (std::size_t i = open; i < source.size(); ++i) {
        const char c = source[i];
        if (c == 'R' && i + 1 < source.size() && source[i + 1] == '"') {
            const std::size_t paren = source.find('(', i);
            const std::string close = ")" + source.substr(i + 2, paren - i - 2) + "\"";
            const std::size_t end = source.find(close, paren) + close.size();
            args.back() += source.substr(i, end - i);
            i = end - 1;
            continue;
        }
        if (c == '"') {
            std::size_t end = i + 1;
            while (end < source.size() && source[end] != '"') end += source[end] == '\\' ? 2u : 1u;
            args.back() += source.substr(i, end + 1 - i);
            i = end;
            continue;
        }
        if (c == '(') {
            if (depth++ == 0) continue;
        } else if (c == ')') {
            if (--depth == 0) return args;
        } else if (c == ',' && depth == 1) {
            args.emplace_back();
            continue;
        }
        args.back() += c;
    }
    return {};
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n");
    const auto last = text.find_last_not_of(" \t\n");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

bool IsLiterals(const std::string& text) {
    static const std::regex literals(R"(^(\s*("([^"\\]|\\.)*"|R"(\w*)\([\s\S]*?\)\4")\s*)+$)");
    return std::regex_match(text, literals);
}

// An identifier that only ever names literal SQL: a constant made of literals, the
// parameter of the store's own statement helpers, or a loop over a list of literals.
bool NamesLiterals(const std::string& source, const std::string& name) {
    if (!std::regex_match(name, std::regex(R"(^\w+$)"))) return false;
    if (name == "sql") return true;
    const std::regex constant("constexpr const char\\* " + name + " =([^;]*);");
    std::smatch found;
    if (std::regex_search(source, found, constant)) return IsLiterals(found[1].str());
    const std::regex loop("for \\(const char\\* " + name + " :\\s*\\{([^}]*)\\}\\)");
    if (std::regex_search(source, found, loop)) {
        std::string list = found[1].str();
        for (char& c : list) {
            if (c == ',') c = ' ';
        }
        return IsLiterals(list);
    }
    return false;
}

TEST_F(SqlSafetyTest, EveryStatementOfTheStoreIsLiteralSql) {
    const std::regex call(
        R"(\b(Statement\s+\w+\s*\(|(?:[^\w:]|^)Exec\s*\(|sqlite3_exec\s*\(|sqlite3_prepare\w*\s*\())");
    std::vector<CallSite> built;
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(STORE_SOURCE_DIR)) {
        const std::string path = entry.path().string();
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
        const std::string source = ReadBytes(entry.path());
        EXPECT_EQ(source.find("sqlite3_mprintf"), std::string::npos) << path;
        EXPECT_EQ(source.find("sqlite3_snprintf"), std::string::npos) << path;
        for (auto it = std::sregex_iterator(source.begin(), source.end(), call);
             it != std::sregex_iterator(); ++it) {
            const std::size_t open = static_cast<std::size_t>(it->position() + it->length()) - 1;
            const std::size_t lineStart =
                source.rfind('\n', static_cast<std::size_t>(it->position()));
            const std::string before = source.substr(
                lineStart + 1, static_cast<std::size_t>(it->position()) - lineStart - 1);
            // The helpers' own definitions: "void Exec(sqlite3* db, const char* sql)".
            if (before.find("void") != std::string::npos) continue;
            const std::vector<std::string> args = Arguments(source, open);
            ASSERT_GE(args.size(), 2u) << path << " at " << it->position();
            const std::string sql = Trim(args[1]);
            ++checked;
            if (!IsLiterals(sql) && !NamesLiterals(source, sql)) {
                const int line = 1 + static_cast<int>(std::count(
                                         source.begin(), source.begin() + it->position(), '\n'));
                built.push_back({entry.path().filename().string(), line, sql});
            }
        }
    }
    for (const CallSite& site : built) {
        ADD_FAILURE() << site.file << ":" << site.line
                      << " runs SQL that is not a literal: " << site.sql;
    }
    std::printf("[ figures  ] %d statements of store/src checked: each is literal SQL\n", checked);
    // A check that found nothing to check would prove nothing.
    EXPECT_GT(checked, 30);
}

}  // namespace
}  // namespace reliability
