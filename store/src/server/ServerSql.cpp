#include "server/ServerSql.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace kesdpm {
namespace {

// Lock not available (a lock wait ran out), a statement cancelled (by its time limit, or by
// someone else's pg_cancel_backend).
constexpr const char* kLockTimeout = "55P03";
constexpr const char* kCancelled = "57014";

KES::ErrorStatus StatusOfState(const std::string& state, PGconn* conn) {
    if (PQstatus(conn) != CONNECTION_OK) return KES::eUnreachable;
    if (state == kLockTimeout || state == kCancelled) return KES::eBusy;
    // The role may not write there (a grant or a row's policy).
    if (state == "42501") return KES::eNoRight;
    // A server (or a session) that only reads.
    if (state == "25006") return KES::eReadOnly;
    if (state == "53100") return KES::eNoSpace;
    // The connection failed, or the server is shutting down or restarting.
    if (state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0) return KES::eUnreachable;
    // Another program saved first: the same name or id taken, or its transaction and ours
    // waited on each other.
    if (state == "23505" || state == "40001" || state == "40P01") return KES::eConflict;
    return KES::eIoError;
}

}  // namespace

void ThrowServer(KES::ErrorStatus status, std::string message) {
    throw ServerError{status, std::move(message)};
}

void ThrowConnectFailed(std::string message) {
    ServerError error{KES::eUnreachable, std::move(message)};
    error.connecting = true;
    throw error;
}

void ThrowConflict(const std::string& what) {
    ThrowServer(KES::eConflict,
                what + "; nothing was saved (reopen the store and redo the change)");
}

std::string FirstLine(const char* text) {
    std::string line = text != nullptr ? text : "";
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line.empty() ? std::string("unknown error") : line;
}

// ---- Params ----

Params& Params::AddNull() {
    m_values.emplace_back();
    m_null.push_back(true);
    m_formats.push_back(0);
    return *this;
}

Params& Params::Push(std::string value, int format) {
    m_values.push_back(std::move(value));
    m_null.push_back(false);
    m_formats.push_back(format);
    return *this;
}

void Params::Prepare() {
    m_pointers.clear();
    m_lengths.clear();
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        m_pointers.push_back(m_null[i] ? nullptr : m_values[i].c_str());
        m_lengths.push_back(static_cast<int>(m_values[i].size()));
    }
}

// ---- ServerConnection ----

ServerConnection::ServerConnection(PGconn* conn, std::string schema, std::string quoted,
                                   ServerLimits limits)
    : m_pConn(conn),
      m_strSchema(std::move(schema)),
      m_strQuoted(std::move(quoted)),
      m_nOwner(static_cast<int>(::getpid())),
      m_limits(std::move(limits)) {
    // Notices are no business of the user's (a table that was not there to drop, and such),
    // but one tells that the server is going down and ends the session (an immediate
    // shutdown says so in a warning, not an error).
    PQsetNoticeReceiver(
        m_pConn,
        [](void* pSelf, const PGresult* notice) {
            const char* state = PQresultErrorField(notice, PG_DIAG_SQLSTATE);
            if (state != nullptr && std::strncmp(state, "57P", 3) == 0)
                static_cast<ServerConnection*>(pSelf)->m_bServerEnding = true;
        },
        this);
    try {
        SetLimits();
    } catch (const ServerError&) {
        PQfinish(m_pConn);
        throw;
    }
}

void ServerConnection::SetLimits() {
    m_bPooled = false;  // found again below, for this session
    Params params;
    for (const auto* value :
         {&m_limits.lockTimeout, &m_limits.statementTimeout, &m_limits.idleInTransactionTimeout}) {
        if (value->has_value())
            params.Add(**value);
        else
            params.AddNull();
    }
    ServerResult set(nullptr, &PQclear);
    try {
        set = Run(
            "SELECT set_config('lock_timeout', coalesce($1, current_setting('lock_timeout')), "
            "false), "
            "set_config('statement_timeout', coalesce($2, current_setting('statement_timeout')), "
            "false), set_config('idle_in_transaction_session_timeout', coalesce($3, "
            "current_setting('idle_in_transaction_session_timeout')), false), "
            "pg_backend_pid(), pg_postmaster_start_time()::text",
            std::move(params));
    } catch (const ServerError& e) {
        if (!IsConnected()) throw;
        ThrowServer(KES::eBadFile, std::string("the server refuses the time limits of the address "
                                               "or of ") +
                                       kTimeLimitsVariable + " (" + e.message + ")");
    }
    m_sessionLimits = {PQgetvalue(set.get(), 0, 0), PQgetvalue(set.get(), 0, 1),
                       PQgetvalue(set.get(), 0, 2)};
    // A pooler answers the connection with a process number of its own.
    m_bPooled = std::atoi(PQgetvalue(set.get(), 0, 3)) != PQbackendPID(m_pConn);
    m_strServerStart = PQgetvalue(set.get(), 0, 4);
}

bool ServerConnection::StartsTransaction(SqlText sql) const {
    return std::string_view(sql.Get()).substr(0, 5) == "BEGIN";
}

void ServerConnection::SetTransactionLimits() {
    const ServerResult set = RunOne(
        "SELECT set_config('lock_timeout', $1, true), set_config('statement_timeout', $2, "
        "true), set_config('idle_in_transaction_session_timeout', $3, true), pg_backend_pid()",
        Params()
            .Add(m_sessionLimits.lockTimeout)
            .Add(m_sessionLimits.statementTimeout)
            .Add(m_sessionLimits.idleInTransactionTimeout),
        false);
    m_nServerPid = std::atoi(PQgetvalue(set.get(), 0, 3));
}

ServerConnection::~ServerConnection() {
    // The child of a fork holds a copy of its parent's connection: ending the session from
    // the child would end it for the parent too. The child's copy of the socket is pointed at
    // /dev/null first, so that only the child lets go of it.
    const int socket = PQsocket(m_pConn);
    if (socket >= 0 && static_cast<int>(::getpid()) != m_nOwner) {
        const int nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (nowhere >= 0) {
            ::dup2(nowhere, socket);
            ::close(nowhere);
        }
    }
    PQfinish(m_pConn);
}

void ServerConnection::Reconnect() {
    PQreset(m_pConn);
    ++m_nSession;
    LeavePipeline();
    m_bServerEnding = false;
    if (!IsConnected())
        ThrowConnectFailed("cannot connect to the server: " + FirstLine(PQerrorMessage(m_pConn)));
    // A new session: the limits go on it again.
    SetLimits();
}

std::string ServerConnection::WithSchema(SqlText sql) const {
    std::string text = sql.Get();
    for (std::size_t at = text.find("{S}"); at != std::string::npos; at = text.find("{S}", at)) {
        text.replace(at, 3, m_strQuoted);
        at += m_strQuoted.size();
    }
    return text;
}

ServerResult ServerConnection::TakeResults() {
    ServerResult kept(nullptr, &PQclear);
    bool keptFailure = false;
    while (true) {
        AwaitAnswer(m_pConn, m_waits);
        ServerResult result(PQgetResult(m_pConn), &PQclear);
        if (!result) break;
        const ExecStatusType status = PQresultStatus(result.get());
        if (!keptFailure) {
            keptFailure = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
            kept = std::move(result);
        }
        if (!IsConnected()) break;  // as PQexec: nothing more will come
    }
    return kept;
}

ServerResult ServerConnection::Run(SqlText sql, Params params, bool binary) {
    if (!m_bPooled || PQtransactionStatus(m_pConn) != PQTRANS_IDLE)
        return RunOne(sql, std::move(params), binary);
    if (StartsTransaction(sql)) {
        ServerResult begun = RunOne(sql, std::move(params), binary);
        SetTransactionLimits();
        return begun;
    }
    RunOne("BEGIN", {}, false);
    try {
        SetTransactionLimits();
        ServerResult result = RunOne(sql, std::move(params), binary);
        RunOne("COMMIT", {}, false);
        return result;
    } catch (const ServerError&) {
        Rollback();
        throw;
    }
}

ServerResult ServerConnection::RunOne(SqlText sql, Params params, bool binary) {
    params.Prepare();
    StartWaits();
    // Sent, then waited for as the host's hook allows, instead of PQexecParams' blind wait.
    if (PQsendQueryParams(m_pConn, WithSchema(sql).c_str(), params.Count(), nullptr,
                          params.Values(), params.Lengths(), params.Formats(),
                          binary ? 1 : 0) != 1) {
        Fail(nullptr);
    }
    ServerResult result = TakeResults();
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
    Fail(result.get());
}

void ServerConnection::RunScript(SqlText sql) {
    StartWaits();
    if (PQsendQuery(m_pConn, WithSchema(sql).c_str()) != 1) Fail(nullptr);
    const ServerResult result = TakeResults();
    if (result && PQresultStatus(result.get()) == PGRES_COMMAND_OK) return;
    Fail(result.get());
}

void ServerConnection::Fail(const PGresult* result) const {
    const char* stateField = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // An error of libpq's own (no SQLSTATE) may be a socket the server closed that libpq has
    // not yet marked: a send that failed leaves the connection looking good until a read.
    if (stateField == nullptr && IsConnected()) PQconsumeInput(m_pConn);
    const std::string state = stateField != nullptr ? stateField : "";
    if (!IsConnected()) {
        ServerError lost{KES::eUnreachable, "lost the connection to the server (" +
                                                FirstLine(PQerrorMessage(m_pConn)) + ")"};
        lost.serverEnded = m_bServerEnding || state.rfind("57P", 0) == 0;
        throw lost;
    }
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string message = primary != nullptr ? primary : FirstLine(PQerrorMessage(m_pConn));
    const char* constraint = result ? PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME) : nullptr;
    const KES::ErrorStatus mapped = StatusOfState(state, m_pConn);
    if (state == kCancelled && m_waits.cancelled) {
        ThrowServer(KES::eCancelled, "the wait for the server was cancelled");
    } else if (state == kLockTimeout) {
        ThrowServer(KES::eBusy, BusyMessage());
    } else if (state == kCancelled && message.find("statement timeout") != std::string::npos) {
        ThrowServer(KES::eBusy, "the server took longer than the statement limit (" +
                                    m_sessionLimits.statementTimeout + ") over one statement (" +
                                    kesdpm::FirstLine(message.c_str()) + ")");
    } else if (mapped == KES::eNoRight) {
        message = "this role has no right to make this change (" + message + ")";
    } else if (mapped == KES::eReadOnly) {
        message = "the server takes no changes (" + message + ")";
    } else if (state == "23505" && constraint != nullptr &&
               std::strcmp(constraint, "serials_user_name") == 0) {
        ThrowConflict("another material of this type has the same name (saved by another program)");
    } else if (state == "23505" && constraint != nullptr &&
               std::strcmp(constraint, "serials_guid") == 0) {
        ThrowConflict(
            "another material has the same GUID (saved by another program, or given "
            "twice in what was saved)");
    } else if (mapped == KES::eConflict) {
        ThrowConflict("another program saved at the same moment (" + message + ")");
    }
    ThrowServer(mapped, message);
}

std::string ServerConnection::BusyMessage() const {
    const std::string limit = "the lock limit (" + m_sessionLimits.lockTimeout + ")";
    if (m_waits.blocker.empty()) {
        return "the library is busy: another session held a lock on it for longer than " + limit +
               " (the server did not say whose); try again later";
    }
    return "the library is busy: " + m_waits.blocker + " held a lock on it for longer than " +
           limit + "; try again later";
}

void ServerConnection::LeavePipeline() noexcept {
    // A batch cut off by a lost connection could not leave it; Run waits for each answer.
    if (PQpipelineStatus(m_pConn) != PQ_PIPELINE_OFF) PQexitPipelineMode(m_pConn);
}

void ServerConnection::Rollback() noexcept {
    const PGTransactionStatusType state = PQtransactionStatus(m_pConn);
    if (state == PQTRANS_INTRANS || state == PQTRANS_INERROR) {
        PQclear(PQexec(m_pConn, "ROLLBACK"));
    }
}

long long Affected(const ServerResult& result) { return std::atoll(PQcmdTuples(result.get())); }

}  // namespace kesdpm
