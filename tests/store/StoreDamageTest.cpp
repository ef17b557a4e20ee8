// The same damaged content, in a store file, in a store on the server and in a store
// document: each reader refuses it in the same words, naming the same place, so that what
// one backend takes the others take (a dump of one loads into another).

#include <nlohmann/json.hpp>

#include "StoreFixture.h"
#include "kes/testing/TestServer.h"

namespace storetest {
namespace {

using kes::testing::TestServer;
using Json = nlohmann::ordered_json;

struct DamagedContent {
    const char* name;
    const char* sql;  // on the tables of a store of the small document, file or server
    // The same content as a document; null where a document cannot hold it (its nesting
    // makes a row that names a missing owner impossible).
    void (*edit)(Json&);
    const char* fault;
};

void PrintTo(const DamagedContent& damaged, std::ostream* os) { *os << damaged.name; }

Json& System(Json& d) { return d["libraries"][1]; }

const DamagedContent kDamagedContents[] = {
    {"ProductWithAPropertysId", "UPDATE products SET id = 3 WHERE id = 1",
     [](Json& d) { System(d)["dpds"][0]["products"][0]["id"] = 3; },
     "libraries[1].dpds[0].products[0].id: duplicate object id 3 (also at "
     "libraries[1].dpds[0].properties[1].id)"},
    {"LibrariesOfOneName", "UPDATE libraries SET name = 'User' WHERE name = 'System'",
     [](Json& d) { System(d)["name"] = "User"; },
     "libraries[1].name: duplicate library name \"User\""},
    {"DefinitionsOfOneName",
     "INSERT INTO dpds(key, library, seq, name) SELECT key + 1, library, seq + 1, name FROM dpds",
     [](Json& d) {
         System(d)["dpds"].push_back({{"name", "风管管材"},
                                      {"properties", Json::array()},
                                      {"products", Json::array()},
                                      {"serials", Json::array()}});
     },
     "libraries[1].dpds[1].name: duplicate definition name \"风管管材\""},
    {"CollectionsOfOneName",
     "INSERT INTO dpcs(key, library, seq, name) SELECT key + 100, library, seq + 1, name FROM dpcs",
     [](Json& d) {
         d["libraries"][0]["dpcs"].push_back({{"name", "材质"}, {"includes", Json::array()}});
     },
     "libraries[0].dpcs[1].name: duplicate collection name \"材质\""},
    {"UnitsOfOneName", "INSERT INTO units(seq, unit, symbol) SELECT seq + 1, unit, 'kg' FROM units",
     [](Json& d) {
         d["units"].push_back({{"unit", "kg/m3"}, {"symbol", "kg"}});
     },
     "units[1].unit: duplicate unit \"kg/m3\""},
    {"IncludeOfNoCollection", "UPDATE dpc_includes SET dpc = 999", nullptr,
     "an include belongs to no collection"},
    {"CollectionOfNoLibrary", "UPDATE dpcs SET library = 999", nullptr,
     "an entry names a library that is missing"},
    {"DefinitionOfNoLibrary", "UPDATE dpds SET library = 999", nullptr,
     "an entry names a library that is missing"},
    {"PropertyOfNoDefinition", "UPDATE properties SET dpd = 999 WHERE id = 2", nullptr,
     "an entry belongs to no definition"},
    {"ProductOfNoDefinition", "UPDATE products SET dpd = 999", nullptr,
     "an entry belongs to no definition"},
};

class StoreServerFileDocumentDamage : public StoreTest,
                                      public ::testing::WithParamInterface<DamagedContent> {
protected:
    void TearDown() override {
        StoreTest::TearDown();
        if (!m_schema.empty()) TestServer::Exec("DROP SCHEMA IF EXISTS " + m_schema + " CASCADE");
    }

    // A store that holds damage is refused whole, as damaged, with the fault at the end.
    void ExpectRefusedOpen(const std::string& location, const char* backend) {
        SCOPED_TRACE(backend);
        EXPECT_EQ(Store().Open(location), KES::eBadFile);
        const std::string& error = Store().GetLastError();
        EXPECT_EQ(error.rfind("cannot read store ", 0), 0u) << error;
        const std::string tail = std::string(" is damaged: ") + GetParam().fault;
        ASSERT_GE(error.size(), tail.size()) << error;
        EXPECT_EQ(error.substr(error.size() - tail.size()), tail) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_FALSE(Store().IsOpen());
    }

    std::string m_schema;
};

TEST_P(StoreServerFileDocumentDamage, EveryReaderRefusesItInTheSameWords) {
    const DamagedContent& damaged = GetParam();

    const std::string file = TempPath("store.db").string();
    MakeSmallStore(file);
    ASSERT_EQ(RunSql(file, damaged.sql), "");
    ExpectRefusedOpen(file, "file");

    if (damaged.edit != nullptr) {
        Json document = Json::parse(SmallDocumentWithUniqueGuids());
        damaged.edit(document);
        Store().OpenInMemory();
        EXPECT_EQ(Store().LoadDocument(document.dump()), KES::eBadDocument);
        EXPECT_EQ(Store().GetLastError(), damaged.fault);
        Store().Close();
    }

    if (!TestServer::Available()) GTEST_SKIP() << "no test server (run through ctest)";
    m_schema = TestServer::UniqueName("damage");
    const std::string server = TestServer::StoreUri(m_schema);
    MakeSmallStore(server);
    // Past the server's own checks, as an older program or a hand's SQL may have left it.
    TestServer::Exec("BEGIN; SET LOCAL search_path = \"" + m_schema + "\"; " + damaged.sql +
                     "; COMMIT");
    ExpectRefusedOpen(server, "server");
}

INSTANTIATE_TEST_SUITE_P(Contents, StoreServerFileDocumentDamage,
                         ::testing::ValuesIn(kDamagedContents),
                         [](const ::testing::TestParamInfo<DamagedContent>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace storetest
