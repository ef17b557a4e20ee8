/*
 * Gives tests a store to work on: a file at the path they ask for or, in a server run, a schema of
 * the test server reached by an address. NewLocation records the address it gives out with its
 * schema, and the other operations look a location up there to choose between schema and file. A
 * location not recorded in this process is therefore treated as a file path. The two maps behind
 * this are shared by the whole process under one mutex.
 */
#include "kes/testing/TestStores.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "kes/testing/FileBytes.h"
#include "kes/testing/StoreSql.h"
#include "kes/testing/TestServer.h"

namespace kes::testing {
namespace {

// Not recursive: code that holds it must not call SchemaAt, or Exists, which goes through
// SchemaAt.
std::mutex g_lock;
// The schema behind each address given out, and the address given for each path.
std::map<std::string, std::string>& Schemas() {
    static std::map<std::string, std::string> schemas;
    return schemas;
}
std::map<std::string, std::string>& Addresses() {
    static std::map<std::string, std::string> addresses;
    return addresses;
}

// The schema of an address this process gave out, else "" (a file).
std::string SchemaAt(const std::string& location) {
    const std::lock_guard<std::mutex> hold(g_lock);
    const auto found = Schemas().find(location);
    return found != Schemas().end() ? found->second : std::string();
}

}  // namespace

bool TestStores::OnServer() {
    // An unset variable gives null, so the pointer is tested before strcmp reads it.
    const char* kind = std::getenv("KES_TEST_STORE");
    return (kind != nullptr && std::strcmp(kind, "server") == 0) || TestServer::ThroughPooler();
}

std::string TestStores::NewLocation(const std::string& path) {
    if (!OnServer()) return path;
    if (!TestServer::Available()) {
        ADD_FAILURE() << "a server run without the test server (run it through ctest)";
        return path;
    }
    const std::lock_guard<std::mutex> hold(g_lock);
    const auto known = Addresses().find(path);
    // Asking again for a path gives the address it had before, so a test can reopen its store by
    // path. Remove leaves this entry in place.
    if (known != Addresses().end()) return known->second;
    std::string schema = TestServer::UniqueName("store");
    const std::string address = TestServer::StoreUri(schema);
    // The address is built before this line because the schema name is moved from here.
    Schemas()[address] = std::move(schema);
    Addresses()[path] = address;
    return address;
}

bool TestStores::Exists(const std::string& location) {
    const std::string schema = SchemaAt(location);
    if (schema.empty()) return std::filesystem::exists(location);
    return TestServer::Value("SELECT count(*) FROM pg_namespace WHERE nspname = '" + schema +
                             "'") == "1";
}

std::string TestStores::Snapshot(const std::string& location) {
    const std::string schema = SchemaAt(location);
    if (schema.empty()) return ReadBytes(location);
    // Without a schema the query below would fail on missing tables; the answer is an empty string
    // instead.
    if (!Exists(location)) return {};
    const std::string s = "\"" + schema + "\"";
    // The ordered aggregates make equal rows give equal text whatever their order on disk. An
    // empty table aggregates to NULL, which would turn the whole concatenation into NULL, hence
    // the coalesce: three empty tables give ";;".
    return TestServer::Value(
        "SELECT coalesce((SELECT string_agg(key || '=' || value, ',' ORDER BY key) FROM " + s +
        ".meta), '') || ';' || coalesce((SELECT string_agg(key || ':' || library || ':' || seq "
        "|| ':' || name, ',' ORDER BY key) FROM " +
        s +
        ".dpds), '') || ';' || coalesce((SELECT string_agg(id || ':' || dpd || ':' || pos || "
        "':' || version || ':' || md5(vals), ',' ORDER BY id) FROM " +
        s + ".serials), '')");
}

void TestStores::Damage(const std::string& location, const std::string& sql) {
    const std::string schema = SchemaAt(location);
    if (schema.empty()) {
        EXPECT_EQ(RunSql(location, sql), "") << sql;
        return;
    }
    // One transaction holds the disabled trigger and the change, so other sessions do not see the
    // table without its trigger. SET LOCAL ends with the transaction too, so the given SQL must
    // not commit by itself.
    TestServer::Exec("BEGIN; SET LOCAL search_path = \"" + schema +
                     "\"; ALTER TABLE serials DISABLE TRIGGER kes_check; " + sql +
                     "; ALTER TABLE serials ENABLE TRIGGER kes_check; COMMIT");
}

void TestStores::Remove(const std::string& location) {
    const std::string schema = SchemaAt(location);
    if (schema.empty()) {
        std::error_code ignored;
        // The error_code overload does not throw, so removing a file that is already gone is no
        // failure.
        std::filesystem::remove(location, ignored);
        return;
    }
    // Dropping a missing schema would be an error. The raised message level silences the notices
    // that CASCADE gives about dropped objects.
    if (Exists(location))
        TestServer::Exec("SET client_min_messages TO warning; DROP SCHEMA \"" + schema +
                         "\" CASCADE");
}

}  // namespace kes::testing
