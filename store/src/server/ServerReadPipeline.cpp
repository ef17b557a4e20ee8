#include "server/ServerReadPipeline.h"

namespace kesdpm {

ServerReadPipeline::ServerReadPipeline(ServerConnection& conn) : m_conn(conn) {
    m_conn.StartWaits();
    if (PQenterPipelineMode(m_conn.Get()) != 1) m_conn.Fail(nullptr);
    m_bOn = true;
}

ServerReadPipeline::~ServerReadPipeline() { Drain(); }

void ServerReadPipeline::Send(SqlText sql, Params params) {
    params.Prepare();
    // Unnamed statements: a pooler may hand the session to another program after us, and
    // nothing of ours is left in it.
    if (PQsendQueryParams(m_conn.Get(), m_conn.WithSchema(sql).c_str(), params.Count(), nullptr,
                          params.Values(), params.Lengths(), params.Formats(), 1) != 1) {
        m_conn.Fail(nullptr);
    }
}

void ServerReadPipeline::Start() {
    if (PQpipelineSync(m_conn.Get()) != 1) m_conn.Fail(nullptr);
    m_bStarted = true;
}

ServerResult ServerReadPipeline::Take() {
    PGconn* conn = m_conn.Get();
    // An answer already read from the socket is taken without looking at the socket again.
    if (PQisBusy(conn) != 0) AwaitAnswer(conn, m_conn.Waits());
    return ServerResult(PQgetResult(conn), &PQclear);
}

ServerResult ServerReadPipeline::Next() {
    ServerResult result = Take();
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(std::move(result));
    if (Take()) Fail(ServerResult(nullptr, &PQclear));  // out of step with the server
    return result;
}

void ServerReadPipeline::Finish() {
    const ServerResult end = Take();
    if (!end || PQresultStatus(end.get()) != PGRES_PIPELINE_SYNC)
        Fail(ServerResult(nullptr, &PQclear));
    m_bEnded = true;
    if (PQexitPipelineMode(m_conn.Get()) != 1) m_conn.Fail(nullptr);
    m_bOn = false;
}

void ServerReadPipeline::Fail(ServerResult failed) {
    Drain();
    m_conn.Fail(failed.get());
}

void ServerReadPipeline::Drain() noexcept {
    if (!m_bOn) return;
    PGconn* conn = m_conn.Get();
    // What was sent runs and is answered up to the pipeline's end, then dropped: each
    // statement's results end with a null, the pipeline's end has a result of its own.
    if (!m_bStarted && m_conn.IsConnected()) m_bStarted = PQpipelineSync(conn) == 1;
    if (m_bStarted && !m_bEnded) {
        while (m_conn.IsConnected()) {
            ServerResult result = Take();
            if (result && PQresultStatus(result.get()) == PGRES_PIPELINE_SYNC) break;
        }
    }
    // On a lost connection this may fail; a reconnection starts outside pipeline mode.
    PQexitPipelineMode(conn);
    m_bOn = false;
}

}  // namespace kesdpm
