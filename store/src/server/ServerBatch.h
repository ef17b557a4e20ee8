#pragma once
// Statements sent to the server without waiting for each one's answer (libpq's pipeline
// mode), for the many rows of a whole store written at once: a round trip per batch of rows
// instead of one per row. They run in the order sent, in the caller's transaction. The first
// that fails is thrown as ServerConnection::Run throws it, once its batch has been answered;
// what was sent after it in that batch does not run.
//
//   ServerBatch batch(conn);
//   batch.Add("INSERT INTO {S}.units(seq, unit, symbol) VALUES($1, $2, $3)", params);
//   batch.Finish();   // every answer in; the connection takes Run again

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/ServerSql.h"

namespace kesdpm {

class ServerBatch {
public:
    // What to do with a statement's answer (its rows, for RETURNING), called in the order
    // sent, after its batch has been answered as a whole.
    using OnAnswer = std::function<void(const PGresult& answer)>;

    explicit ServerBatch(ServerConnection& conn);
    // Without Finish (a failure on the way), what was sent is answered and dropped, so that
    // the connection can roll the transaction back.
    ~ServerBatch();
    ServerBatch(const ServerBatch&) = delete;
    ServerBatch& operator=(const ServerBatch&) = delete;

    void Add(SqlText sql, Params params, bool binary = false, OnAnswer onAnswer = {});
    void Finish();

private:
    // Asks for the answers of everything sent and hands them out; throws the first failure.
    void Flush();
    // Reads the answers up to the sync point: one per statement sent, in order, null where
    // none came; `failure` gets the first error.
    std::vector<ServerResult> Collect(ServerResult& failure);
    void Leave() noexcept;

    ServerConnection& m_conn;
    std::vector<OnAnswer> m_waiting;  // one per statement sent since the last sync
    std::unordered_map<const char*, std::string> m_prepared;  // statement text → its name
    bool m_bOn = false;
};

}  // namespace kesdpm
