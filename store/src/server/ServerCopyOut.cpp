/*
 * Runs a binary COPY and hands out its rows one at a time as views into libpq's current message.
 * The constructor sends the text and checks that the COPY started; Next then takes and parses
 * messages until the rows end, and Finish reads the results that follow. Two flags, rows ended and
 * results read, record how far the connection has been read, so that a failure or the destructor
 * can read off just what is left.
 */
#include "server/ServerCopyOut.h"

#include <cstring>

namespace kesdpm {
namespace {

// What every binary COPY starts with (its last byte a NUL), before its flags and the length
// of its extension.
constexpr char kSignature[] = "PGCOPY\n\377\r\n";
constexpr std::size_t kSignatureSize = sizeof kSignature;  // with the NUL: 11 bytes

std::int16_t Be16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::int16_t>(b[0] << 8 | b[1]);
}

[[noreturn]] void OutOfForm() {
    ThrowServer(KES::eIoError, "the server's rows came out of form (a COPY in binary)");
}

}  // namespace

ServerCopyOut::ServerCopyOut(ServerConnection& conn, SqlText sql) : m_conn(conn) {
    m_conn.StartWaits();
    PGconn* pg = m_conn.Get();
    if (PQsendQuery(pg, m_conn.WithSchema(sql).c_str()) != 1) m_conn.Fail(nullptr);
    AwaitAnswer(pg, m_conn.Waits());
    ServerResult start(PQgetResult(pg), &PQclear);
    if (start && PQresultStatus(start.get()) == PGRES_COPY_OUT) return;
    // Refused before the first row (a lock waited for too long, a table missing).
    m_bRowsEnded = true;
    // The destructor does not run for a constructor that throws, so Fail has to read the remaining
    // results itself.
    Fail(std::move(start));
}

ServerCopyOut::~ServerCopyOut() { Drain(); }

void ServerCopyOut::FreeMessage() noexcept {
    if (m_pMessage != nullptr) PQfreemem(m_pMessage);
    m_pMessage = nullptr;
}

int ServerCopyOut::TakeMessage() {
    FreeMessage();
    PGconn* pg = m_conn.Get();
    // The last argument asks libpq not to block: 0 means that no whole message is there yet, and
    // the wait below tries again after each read from the socket.
    int size = PQgetCopyData(pg, &m_pMessage, 1);
    if (size == 0) {
        AwaitUntil(pg, m_conn.Waits(), [&] {
            size = PQconsumeInput(pg) == 0 ? -2 : PQgetCopyData(pg, &m_pMessage, 1);
            return size != 0;
        });
    }
    // Either negative size ends the rows, which also stops the loop in Drain after a failure.
    if (size < 0) {
        m_pMessage = nullptr;
        m_bRowsEnded = true;
    }
    return size;
}

bool ServerCopyOut::Next() {
    while (!m_bRowsEnded) {
        const int size = TakeMessage();
        if (size == -2) Fail(ServerResult(nullptr, &PQclear));
        // A header alone or the trailer gives no row, so the loop goes on until libpq reports the
        // end with -1.
        if (size > 0 && ParseRow(m_pMessage, m_pMessage + size)) return true;
    }
    return false;
}

bool ServerCopyOut::ParseRow(const char* at, const char* end) {
    if (!m_bHeaderRead) {
        // The 8 bytes are the flags and the extension's length, so the first message needs at
        // least 19 bytes.
        if (end - at < static_cast<std::ptrdiff_t>(kSignatureSize + 8) ||
            std::memcmp(at, kSignature, kSignatureSize) != 0) {
            OutOfForm();
        }
        at += kSignatureSize + 4;  // the flags: none that change the rows
        const std::uint32_t extension = Be32(at);
        at += 4;
        if (extension > static_cast<std::uint32_t>(end - at)) OutOfForm();
        at += extension;
        m_bHeaderRead = true;
        if (at == end) return false;  // the header came alone
    }
    if (end - at < 2) OutOfForm();
    const std::int16_t count = Be16(at);
    at += 2;
    if (count == -1) return false;  // the trailer: the end follows
    if (count < 0) OutOfForm();
    m_fields.clear();
    // Each field is a 4-byte length and its bytes: a row of one int4 is 2 + 4 + 4 = 10 bytes, and
    // at then meets end exactly.
    for (int i = 0; i < count; ++i) {
        if (end - at < 4) OutOfForm();
        const auto size = static_cast<std::int32_t>(Be32(at));
        at += 4;
        if (size == -1) {
            m_fields.emplace_back();
            continue;
        }
        if (size < 0 || size > end - at) OutOfForm();
        // The view points into m_pMessage, so it holds only until the next message is taken or
        // this one is freed.
        m_fields.emplace_back(at, static_cast<std::size_t>(size));
        at += size;
    }
    if (at != end) OutOfForm();
    return true;
}

ServerResult ServerCopyOut::Results() noexcept {
    PGconn* pg = m_conn.Get();
    ServerResult failure(nullptr, &PQclear);
    // Set before reading, so that a later Drain does not ask for the results a second time.
    m_bResultsRead = true;
    while (m_conn.IsConnected()) {
        AwaitAnswer(pg, m_conn.Waits());
        ServerResult result(PQgetResult(pg), &PQclear);
        if (!result) break;
        const ExecStatusType status = PQresultStatus(result.get());
        // Keeps the first failure but reads on to the null that ends the results, as libpq
        // requires before another command.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && !failure)
            failure = std::move(result);
    }
    return failure;
}

void ServerCopyOut::Finish() {
    // Next must have returned false first; having read the last row is not enough, as the end is
    // seen only by the call after it.
    if (!m_bRowsEnded) OutOfForm();  // rows left that no one read
    FreeMessage();
    ServerResult failure = Results();
    if (failure || !m_conn.IsConnected()) m_conn.Fail(failure.get());
}

void ServerCopyOut::Fail(ServerResult failed) {
    Drain();
    m_conn.Fail(failed.get());
}

void ServerCopyOut::Drain() noexcept {
    while (!m_bRowsEnded && m_conn.IsConnected()) TakeMessage();
    FreeMessage();
    if (!m_bResultsRead) Results();
}

}  // namespace kesdpm
