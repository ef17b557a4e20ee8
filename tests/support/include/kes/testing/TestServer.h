#pragma once
// The tests' own PostgreSQL server, started for the run by scripts/pg-server (a CTest
// fixture), which names its state folder in $KES_TEST_PG_STATE; and the PgBouncer in front
// of it in transaction pooling (scripts/pg-bouncer, the fixture pg_bouncer), whose state is
// the folder "pooler" in there. In the pooler runs of the suites ($KES_TEST_STORE=pooler)
// the stores' addresses lead through PgBouncer; the superuser's statements of the tests
// themselves go to the server straight.

#include <string>

namespace kes::testing {

class TestServer {
public:
    // False when the run has no server (the test binary was started by hand).
    static bool Available();
    // The folder of the server's socket.
    static std::string Socket();
    // Whether the stores' addresses lead through PgBouncer in this run.
    static bool ThroughPooler();
    // The folder of the socket and the port that the stores' addresses lead to: the server's,
    // or in a pooler run PgBouncer's.
    static std::string StoreSocket();
    static std::string StorePort();
    // The superuser's address through one of the run's PgBouncers ("pooler", "pooler-kept",
    // "pooler-strict"); "" when that one is not running.
    static std::string PoolerUri(const std::string& pooler);
    // The server's log (everything it reports: deadlocks, failed statements, ...).
    static std::string LogPath();
    // The superuser's address, database "postgres".
    static std::string AdminUri();
    // An address of the same database whose store lives in schema `schema`, as `user`
    // (empty: the superuser) with `password`; through PgBouncer in a pooler run.
    static std::string StoreUri(const std::string& schema, const std::string& user = "",
                                const std::string& password = "");
    // The same for the server whose socket is in the folder `socket`.
    static std::string StoreUriAt(const std::string& socket, const std::string& schema,
                                  const std::string& user = "", const std::string& password = "");
    // Runs SQL as the superuser; an error fails the calling test (and is returned).
    static std::string Exec(const std::string& sql);
    // The first column of the first row of a query, as text ("" for none).
    static std::string Value(const std::string& sql);
    // What one statement did when run at `uri` (as the role it names): the SQLSTATE of its
    // error ("" when it ran) and the rows it changed or returned.
    struct Outcome {
        std::string state;
        long long rows = 0;
    };
    static Outcome RunAt(const std::string& uri, const std::string& sql);
    // The first column of the first row of a query run at `uri` ("" for none; an error fails
    // the calling test).
    static std::string ValueAt(const std::string& uri, const std::string& sql);
    // A name no other test of this run uses: prefix, process id, a counter.
    static std::string UniqueName(const std::string& prefix);
    // The application_name the store gives its connections from `program`:
    // "PROGRAM (LOGIN@HOST)".
    static std::string ClientName(const std::string& program);
};

}  // namespace kes::testing
