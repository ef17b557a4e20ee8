#include "server/ServerBatch.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <utility>

namespace kesdpm {
namespace {

// Statements per sync point. Their answers (a few dozen bytes each) must fit in what the
// socket buffers while the statements are still being sent, or both sides would wait on
// each other.
constexpr std::size_t kBatchStatements = 256;

std::atomic<unsigned long long> g_nStatements{0};

// The name of a statement a batch prepares, unique across programs and workstations, not
// only within the process: a batch cut off by a failure leaves its statements behind in the
// server's session, and through a pooler in transaction mode that session goes on to serve
// other programs, whose batches must not meet those names.
std::string NewStatementName() {
    static const unsigned long long token = [] {
        std::random_device random;
        return static_cast<unsigned long long>(random()) << 32 ^ random();
    }();
    char name[64];
    std::snprintf(name, sizeof name, "kes_batch_%llx_%ld_%llu", token,
                  static_cast<long>(::getpid()), ++g_nStatements);
    return name;
}

}  // namespace

ServerBatch::ServerBatch(ServerConnection& conn) : m_conn(conn) {
    m_conn.StartWaits();
    if (PQenterPipelineMode(m_conn.Get()) != 1) m_conn.Fail(nullptr);
    m_bOn = true;
}

ServerBatch::~ServerBatch() {
    if (!m_bOn) return;
    if (!m_waiting.empty() && PQpipelineSync(m_conn.Get()) == 1) {
        ServerResult failure(nullptr, &PQclear);
        Collect(failure);
    }
    m_waiting.clear();
    Leave();
}

void ServerBatch::Add(SqlText sql, Params params, bool binary, OnAnswer onAnswer) {
    params.Prepare();
    PGconn* conn = m_conn.Get();
    // Each text is parsed and planned once, not once per row.
    auto prepared = m_prepared.find(sql.Get());
    if (prepared == m_prepared.end()) {
        std::string name = NewStatementName();
        if (PQsendPrepare(conn, name.c_str(), m_conn.WithSchema(sql).c_str(), params.Count(),
                          nullptr) != 1) {
            m_conn.Fail(nullptr);
        }
        m_waiting.emplace_back();
        prepared = m_prepared.emplace(sql.Get(), std::move(name)).first;
    }
    if (PQsendQueryPrepared(conn, prepared->second.c_str(), params.Count(), params.Values(),
                            params.Lengths(), params.Formats(), binary ? 1 : 0) != 1) {
        m_conn.Fail(nullptr);
    }
    m_waiting.push_back(std::move(onAnswer));
    if (m_waiting.size() >= kBatchStatements) Flush();
}

void ServerBatch::Finish() {
    if (!m_prepared.empty()) {
        // The session's only named statements are batches': this one's, and through a pooler
        // those another program's failed batch left behind.
        if (PQsendQueryParams(m_conn.Get(), "DEALLOCATE ALL", 0, nullptr, nullptr, nullptr, nullptr,
                              0) != 1) {
            m_conn.Fail(nullptr);
        }
        m_waiting.emplace_back();
        m_prepared.clear();
    }
    Flush();
    Leave();
}

void ServerBatch::Flush() {
    if (m_waiting.empty()) return;
    if (PQpipelineSync(m_conn.Get()) != 1) m_conn.Fail(nullptr);
    ServerResult failure(nullptr, &PQclear);
    std::vector<ServerResult> answers = Collect(failure);
    std::vector<OnAnswer> waiting;
    waiting.swap(m_waiting);
    if (failure || !m_conn.IsConnected() || answers.size() < waiting.size()) {
        Leave();
        m_conn.Fail(failure.get());
    }
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (waiting[i] && answers[i]) waiting[i](*answers[i]);
    }
}

std::vector<ServerResult> ServerBatch::Collect(ServerResult& failure) {
    PGconn* conn = m_conn.Get();
    std::vector<ServerResult> answers;
    answers.reserve(m_waiting.size());
    // Each statement's results end with a null; the sync point's own result ends the batch.
    bool bInStatement = false;
    while (m_conn.IsConnected()) {
        AwaitAnswer(conn, m_conn.Waits());
        ServerResult result(PQgetResult(conn), &PQclear);
        if (!result) {
            if (!bInStatement) break;  // out of step: nothing more will come
            bInStatement = false;
            continue;
        }
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_PIPELINE_SYNC) break;
        if (!bInStatement) {
            bInStatement = true;
            answers.emplace_back(nullptr, &PQclear);
        }
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            answers.back() = std::move(result);
        } else if (status != PGRES_PIPELINE_ABORTED && !failure) {
            failure = std::move(result);
        }
    }
    return answers;
}

void ServerBatch::Leave() noexcept {
    // On a lost connection this may fail; a reconnection starts outside pipeline mode.
    if (m_bOn) PQexitPipelineMode(m_conn.Get());
    m_bOn = false;
}

}  // namespace kesdpm
