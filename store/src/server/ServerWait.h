#pragma once
// Waiting for the server's answer on a connection without freezing the program: the socket
// is polled, the host's wait hook (kesdpm/StoreWait.h) runs every ~50 ms and may cancel the
// statement, and a wait that lasts is asked about on a second connection, so that the
// message of a lock wait that runs out can say who held the lock.

#include <libpq-fe.h>

#include <chrono>
#include <functional>
#include <string>

namespace kesdpm {

// Whether the thread's wait hook asks to stop waiting; false without one.
bool HostAsksToStopWaiting();

// What happened during the waits of one statement (or one batch).
struct WaitOutcome {
    bool cancelled = false;  // the host asked to stop, and the server was asked to cancel
    // Who held what this connection waited for, when the server said: "role 'x' (psql), in a
    // transaction since ... UTC,".
    std::string blocker;
    // The server's process of the waiting session when it is not the one libpq was told of
    // at connect (a pooler in between answers for the server); 0: libpq's.
    int serverPid = 0;
    // When the host's hook was last asked: a long answer read in many waits (a row at a
    // time) asks it as often as one wait does.
    std::chrono::steady_clock::time_point hookAsked{};
};

// Returns once PQgetResult will not block: the answer (or the next part of it) is in, or
// the connection failed.
void AwaitAnswer(PGconn* conn, WaitOutcome& outcome);
// Returns once `ready` (asked before every look at the socket) says so, or the socket is
// gone; as AwaitAnswer, for answers libpq does not count as a result (rows of a COPY).
void AwaitUntil(PGconn* conn, WaitOutcome& outcome, const std::function<bool()>& ready);

}  // namespace kesdpm
