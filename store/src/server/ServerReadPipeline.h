#pragma once
// Queries sent to the server all at once (libpq's pipeline mode) and their answers taken in
// the order sent: the tables of a store read in one round trip instead of one per table. A
// failed query is thrown as ServerConnection::Run throws it; whatever is left unanswered is
// read and dropped before the connection takes Run again.
//
//   ServerReadPipeline pipeline(conn);
//   pipeline.Send("SELECT ...");
//   pipeline.Send("SELECT ...");
//   pipeline.Start();
//   ServerResult first = pipeline.Next();
//   ServerResult second = pipeline.Next();
//   pipeline.Finish();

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
