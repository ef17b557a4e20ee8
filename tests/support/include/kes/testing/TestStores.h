#pragma once
// Where a test keeps its stores: files, or, in the server runs of the suites that hold for
// any store ($KES_TEST_STORE=server, which CTest sets for them), schemas of the test
// server; in their pooler runs ($KES_TEST_STORE=pooler) the same, reached through PgBouncer.
// A test names a file; in a server run it gets a fresh schema for it instead.

#include <string>

namespace kes::testing {

class TestStores {
public:
    static bool OnServer();
    // A place for a new store: `path` itself, or the address of a schema no other test uses
    // (the same address for the same path within a process).
    static std::string NewLocation(const std::string& path);
    // Whether a store is at the place: the file, or the schema.
    static bool Exists(const std::string& location);
    // What the store holds, to compare before and after a command: the file's bytes, or the
    // server's save counters, every definition and every record's version and values.
    static std::string Snapshot(const std::string& location);
    // Runs SQL on the store's tables (named without a schema) as if the store had no checks
    // of its own, as an older version's store, another program or a damaged disk may leave
    // it: with SQLite on the file, or on the server as the superuser with the store's
    // triggers off. An error fails the calling test.
    static void Damage(const std::string& location, const std::string& sql);
    // Removes the file or drops the schema.
    static void Remove(const std::string& location);
};

}  // namespace kes::testing
