#include "server/ServerWait.h"

#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace kesdpm {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kHookEvery{50};
// A wait longer than this is no longer a statement running: the server is asked what holds
// it up, and asked again this often while the wait lasts.
constexpr std::chrono::milliseconds kAskAfter{150};
constexpr std::chrono::milliseconds kAskEvery{1000};

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The session that blocks the waiting one, as far as the server shows it to this role: the
// role and program always, since when only to the same role (or one that reads all
// statistics).
constexpr const char* kBlockerSql =
    "SELECT a.usename, a.application_name, "
    "to_char(a.xact_start AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'), a.state "
    "FROM pg_catalog.pg_stat_activity a WHERE a.pid = ANY(pg_catalog.pg_blocking_pids($1)) "
    "ORDER BY a.xact_start LIMIT 1";

// A second connection with the waiting one's parameters (the same server, role and
// password), for one question.
Connection SecondConnection(PGconn* waiting) {
    std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> info(PQconninfo(waiting),
                                                                      &PQconninfoFree);
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    if (info) {
        for (const PQconninfoOption* option = info.get(); option->keyword != nullptr; ++option) {
            if (option->val == nullptr || std::string_view(option->keyword) == "connect_timeout")
                continue;
            keywords.push_back(option->keyword);
            values.push_back(option->val);
        }
    }
    // Asked in the middle of a wait: no waiting on top of it.
    keywords.push_back("connect_timeout");
    values.push_back("2");
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    return Connection(PQconnectdbParams(keywords.data(), values.data(), 0), &PQfinish);
}

std::string WhoBlocks(PGconn* waiting, int serverPid, Connection& asker) {
    if (!asker) asker = SecondConnection(waiting);
    if (!asker || PQstatus(asker.get()) != CONNECTION_OK) return {};
    const std::string pid = std::to_string(serverPid != 0 ? serverPid : PQbackendPID(waiting));
    const char* params[] = {pid.c_str()};
    const Result rows(
        PQexecParams(asker.get(), kBlockerSql, 1, nullptr, params, nullptr, nullptr, 0), &PQclear);
    if (!rows || PQresultStatus(rows.get()) != PGRES_TUPLES_OK || PQntuples(rows.get()) == 0)
        return {};
    const auto field = [&](int column) -> std::string {
        return PQgetisnull(rows.get(), 0, column) != 0 ? std::string()
                                                       : PQgetvalue(rows.get(), 0, column);
    };
    // Ends in a comma: the phrase is followed by what the session did.
    std::string who = "role '" + field(0) + "'";
    if (!field(1).empty()) who += " (" + field(1) + ")";
    if (field(2).empty()) return who + ", since a time the server shows only to that role,";
    return who +
           (field(3) == "idle in transaction" ? ", idle in a transaction since "
                                              : ", in a transaction since ") +
           field(2) + " UTC,";
}

void AskToCancel(PGconn* conn) {
    PGcancel* cancel = PQgetCancel(conn);
    if (cancel == nullptr) return;
    char error[256];
    PQcancel(cancel, error, sizeof error);
    PQfreeCancel(cancel);
}

}  // namespace

void AwaitAnswer(PGconn* conn, WaitOutcome& outcome) {
    AwaitUntil(conn, outcome, [conn] { return PQconsumeInput(conn) == 0 || PQisBusy(conn) == 0; });
}

void AwaitUntil(PGconn* conn, WaitOutcome& outcome, const std::function<bool()>& ready) {
    const Clock::time_point start = Clock::now();
    if (outcome.hookAsked == Clock::time_point{}) outcome.hookAsked = start;
    Clock::time_point nextAsk = start + kAskAfter;
    Connection asker(nullptr, &PQfinish);
    while (true) {
        if (ready()) return;
        pollfd socket{PQsocket(conn), POLLIN, 0};
        if (socket.fd < 0) return;
        ::poll(&socket, 1, static_cast<int>(kHookEvery.count()));
        const Clock::time_point now = Clock::now();
        if (!outcome.cancelled && now - outcome.hookAsked >= kHookEvery) {
            outcome.hookAsked = now;
            if (HostAsksToStopWaiting()) {
                AskToCancel(conn);
                outcome.cancelled = true;
            }
        }
        if (!outcome.cancelled && now >= nextAsk) {
            nextAsk = now + kAskEvery;
            std::string who = WhoBlocks(conn, outcome.serverPid, asker);
            if (!who.empty()) outcome.blocker = std::move(who);
        }
    }
}

}  // namespace kesdpm
