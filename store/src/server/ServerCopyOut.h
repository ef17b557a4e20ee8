#pragma once
// The rows of a `COPY (...) TO STDOUT (FORMAT binary)`, read in place as they come, one
// message of the server's a row: no result is made per row, and the rows are used while the
// server sends the next ones. The text may go on after the COPY (a COMMIT); Finish checks
// the outcome of all of it, and a failure is thrown as ServerConnection::Run throws it, after
// whatever is left was read and dropped.
//
//   ServerCopyOut copy(conn, "COPY (SELECT a, b FROM {S}.t) TO STDOUT (FORMAT binary)");
//   while (copy.Next()) use(copy.Field(0), copy.Field(1));
//   copy.Finish();

#include <string_view>
#include <vector>

#include "server/ServerSql.h"

namespace kesdpm {

class ServerCopyOut {
public:
    // Sends the text (outside pipeline mode) and waits for the rows to start.
    ServerCopyOut(ServerConnection& conn, SqlText sql);
    ~ServerCopyOut();
    ServerCopyOut(const ServerCopyOut&) = delete;
    ServerCopyOut& operator=(const ServerCopyOut&) = delete;

    // The next row; false after the last.
    bool Next();
    int Columns() const { return static_cast<int>(m_fields.size()); }
    // A column of the row, in the server's binary form; a NULL is empty.
    std::string_view Field(int column) const { return m_fields[static_cast<std::size_t>(column)]; }
    // After the last row: the COPY's outcome and that of the statements after it.
    void Finish();

private:
    // The next message of the COPY into m_pMessage: its size, -1 when the rows ended (well
    // or not: the results say), -2 when libpq failed.
    int TakeMessage();
    void FreeMessage() noexcept;
    // Reads one row, or the header before the first one, from the message; false at the end.
    bool ParseRow(const char* at, const char* end);
    // The results up to the end of the text; the first failure, else null.
    ServerResult Results() noexcept;
    // Reads whatever is left and throws `failed` (or the failure found on the way).
    [[noreturn]] void Fail(ServerResult failed);
    // Reads and drops whatever is left.
    void Drain() noexcept;

    ServerConnection& m_conn;
    char* m_pMessage = nullptr;
    bool m_bHeaderRead = false;
    bool m_bRowsEnded = false;
    bool m_bResultsRead = false;
    std::vector<std::string_view> m_fields;
};

}  // namespace kesdpm
