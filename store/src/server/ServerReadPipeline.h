#pragma once
// Queries sent to the server all at once (libpq's pipeline mode) and their answers taken in
// the order sent: a whole store read in one round trip instead of one per table. A large
// answer can be taken a row at a time, as the rows come, so that they are used while the
// server is still sending the rest. A failed query is thrown as ServerConnection::Run throws
// it; whatever is left unanswered is read and dropped before the connection takes Run again.
//
//   ServerReadPipeline pipeline(conn);
//   pipeline.Send("SELECT ...");
//   pipeline.Send("COMMIT");
//   pipeline.Start();
//   ServerResult rows = pipeline.Next();
//   pipeline.EachRow([](const PGresult& row) { ... });
//   pipeline.Next();                       // the COMMIT's
//   pipeline.Finish();

#include <functional>

#include "server/ServerSql.h"

namespace kesdpm {

class ServerReadPipeline {
public:
    explicit ServerReadPipeline(ServerConnection& conn);
    ~ServerReadPipeline();
    ServerReadPipeline(const ServerReadPipeline&) = delete;
    ServerReadPipeline& operator=(const ServerReadPipeline&) = delete;

    // A statement, its rows in the server's binary form.
    void Send(SqlText sql, Params params = {});
    // Ends what is sent: the server runs it all and answers.
    void Start();
    // The whole answer of the next statement.
    ServerResult Next();
    // The next statement's rows, each handed over as a result of one row as soon as it is in.
    void EachRow(const std::function<void(const PGresult& row)>& onRow);
    // After the last answer: the pipeline's end, and the connection back to single statements.
    void Finish();

private:
    // The next result of the answer under way (null at its end).
    ServerResult Take();
    // Throws the failed result (or the lost connection), after the rest was read.
    [[noreturn]] void Fail(ServerResult failed);
    // Reads every answer up to the pipeline's end and leaves pipeline mode.
    void Drain() noexcept;

    ServerConnection& m_conn;
    bool m_bOn = false;
    bool m_bStarted = false;  // the pipeline's end was sent
    bool m_bEnded = false;    // and its answer read
};

}  // namespace kesdpm
