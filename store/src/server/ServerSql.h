#pragma once
// Statements, errors and rows on a connection to the PostgreSQL server, for the server
// backend. ServerError is thrown inside the backend only; every backend call catches it and
// returns a status.

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/ServerLimits.h"
#include "server/ServerWait.h"
#include "SqlText.h"
#include "kes/CString.h"
#include "kesdpm/KesTypes.h"

namespace kesdpm {

struct ServerError {
    KES::ErrorStatus status;
    std::string message;
    // For eUnreachable: the connect failed, or an open connection broke; and whether the
    // server said it was ending the session (57P01 to 57P03) before it went.
    bool connecting = false;
    bool serverEnded = false;
};

[[noreturn]] void ThrowServer(KES::ErrorStatus status, std::string message);
// The connect (or a reconnect) failed: eUnreachable.
[[noreturn]] void ThrowConnectFailed(std::string message);
// Another program saved first: the whole save is refused.
[[noreturn]] void ThrowConflict(const std::string& what);
// libpq's messages run over several lines ("...failed: ...\n\tIs the server running...");
// the first says what happened.
std::string FirstLine(const char* text);

using ServerResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Statement parameters, all as text except bytea, which goes as it is.
class Params {
public:
    Params& Add(long long value) { return Push(std::to_string(value), 0); }
    Params& Add(int value) { return Add(static_cast<long long>(value)); }
    Params& Add(std::string text) { return Push(std::move(text), 0); }
    Params& Add(const char* text) { return Push(text, 0); }
    Params& Add(const CString& text) { return Push(text.ToUtf8(), 0); }
    Params& AddNull();
    Params& AddBytes(const std::vector<unsigned char>& bytes) {
        return Push(std::string(bytes.begin(), bytes.end()), 1);
    }
    // A value in the server's binary form of the parameter's type (a ServerArray).
    Params& AddBinary(std::string bytes) { return Push(std::move(bytes), 1); }

    int Count() const { return static_cast<int>(m_values.size()); }
    void Prepare();
    const char* const* Values() const { return m_pointers.data(); }
    const int* Lengths() const { return m_lengths.data(); }
    const int* Formats() const { return m_formats.data(); }

private:
    Params& Push(std::string value, int format);

    std::vector<std::string> m_values;
    std::vector<bool> m_null;
    std::vector<int> m_formats;
    std::vector<const char*> m_pointers;
    std::vector<int> m_lengths;
};

// A connection to the server, owned, and the schema the store lives in. Statements name
// the schema's tables as {S}.table; a name of the schema's that a statement takes as a
// value (a sequence for nextval) goes as a parameter, made by Qualified.
class ServerConnection {
public:
    // Sets the limits on the session (throws ServerError when the server refuses them).
    ServerConnection(PGconn* conn, std::string schema, std::string quoted, ServerLimits limits);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    PGconn* Get() const { return m_pConn; }
    const std::string& Schema() const { return m_strSchema; }  // unquoted
    // "schema".name, for a parameter of type regclass.
    std::string Qualified(const char* name) const { return m_strQuoted + "." + name; }
    bool IsConnected() const { return PQstatus(m_pConn) == CONNECTION_OK; }
    // A pooler stands between: the session of one transaction may serve others next, and
    // what is set on it (a LISTEN) is not ours to keep.
    bool IsPooled() const { return m_bPooled; }
    // Which session this is: every reconnect starts another, without the state of the last.
    int Session() const { return m_nSession; }
    // One new try to reach a server that went away since the last call.
    void Reconnect();
    // When the server now running was started (pg_postmaster_start_time), as read at the
    // connect: a reconnect that reads another one met a server that restarted meanwhile.
    const std::string& ServerStart() const { return m_strServerStart; }
    // The session's time limits, as the server took them.
    const SessionLimits& Limits() const { return m_sessionLimits; }
    // What the waits of the statement (or batch) under way met; Run starts it afresh, a
    // batch with StartWaits.
    WaitOutcome& Waits() { return m_waits; }
    void StartWaits() {
        m_waits = {};
        m_waits.serverPid = m_bPooled ? m_nServerPid : 0;
    }

    // Runs one statement; `binary`: the rows come in the server's binary form.
    ServerResult Run(SqlText sql, Params params = {}, bool binary = false);
    // Runs statements without parameters, several at once (the tables of a new store).
    void RunScript(SqlText sql);
    // Ends an open or failed transaction; nothing when there is none.
    void Rollback() noexcept;

    // The statement as the server takes it, {S} replaced by the quoted schema.
    std::string WithSchema(SqlText sql) const;
    // Throws what a failed statement's result (or a lost connection) means.
    [[noreturn]] void Fail(const PGresult* result) const;

private:
    void LeavePipeline() noexcept;
    void SetLimits();
    // Through a pooler in transaction mode each transaction may run in another server
    // session, which has not the limits SetLimits gave one of them: every transaction gets
    // them for itself, and a statement on its own runs in a transaction of its own for that.
    bool StartsTransaction(SqlText sql) const;
    void SetTransactionLimits();
    ServerResult RunOne(SqlText sql, Params params, bool binary);
    // A lock wait that ran out, and who held the lock as far as the server said.
    std::string BusyMessage() const;
    // The results of what was sent, each waited for as the host's hook allows; the first
    // failed one, else the last.
    ServerResult TakeResults();

    PGconn* m_pConn;
    std::string m_strSchema;
    std::string m_strQuoted;  // quoted once, for every statement
    int m_nOwner;             // the process that connected
    ServerLimits m_limits;
    SessionLimits m_sessionLimits;
    WaitOutcome m_waits;
    bool m_bPooled = false;  // a pooler stands between this connection and the server
    int m_nSession = 1;
    int m_nServerPid = 0;  // the server's process of the current transaction, when pooled
    std::string m_strServerStart;
    bool m_bServerEnding = false;  // the server sent word that it ends the session
};

// The rows an INSERT, UPDATE or DELETE changed.
long long Affected(const ServerResult& result);

// ---- rows in binary form ----

inline std::uint32_t Be32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
           static_cast<std::uint32_t>(b[2]) << 8 | static_cast<std::uint32_t>(b[3]);
}

inline std::string_view Bytes(const PGresult* r, int row, int column) {
    return {PQgetvalue(r, row, column), static_cast<std::size_t>(PQgetlength(r, row, column))};
}

// A value in binary form (a NULL is empty).
inline int Int4(std::string_view value) {
    if (value.size() != 4)
        ThrowServer(KES::eBadFile, "the store's tables are not ours (an integer column)");
    return static_cast<int>(Be32(value.data()));
}

inline long long Int8(std::string_view value) {
    if (value.size() != 8)
        ThrowServer(KES::eBadFile, "the store's tables are not ours (a bigint column)");
    const char* p = value.data();
    return static_cast<long long>(static_cast<std::uint64_t>(Be32(p)) << 32 | Be32(p + 4));
}

inline int Int4(const PGresult* r, int row, int column) { return Int4(Bytes(r, row, column)); }

inline long long Int8(const PGresult* r, int row, int column) {
    return Int8(Bytes(r, row, column));
}

inline CString Text(const PGresult* r, int row, int column) {
    return CString::FromUtf8(Bytes(r, row, column));
}

}  // namespace kesdpm
