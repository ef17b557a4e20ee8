/*
 * Serves a file as a stream buffer with one reused piece: underflow refills it by pread at its own
 * offset, and TakePiece hands out what is left of it.
 */
#include "document/DocumentFileBuffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kesdpm::docformat {

std::string_view DocumentFileBuffer::TakePiece() {
    if (sgetc() == traits_type::eof()) return {};
    const std::string_view piece(gptr(), static_cast<std::size_t>(egptr() - gptr()));
    // Marks the piece as consumed; the view stays good only until the next refill overwrites the
    // buffer.
    setg(eback(), egptr(), egptr());
    return piece;
}

DocumentFileBuffer::int_type DocumentFileBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // A failed read is final and is not tried again.
    if (!m_readError.empty()) return traits_type::eof();
    for (;;) {
        const ssize_t n = pread(m_fd, m_piece, kPiece, m_offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            m_readError = errno == EISDIR ? "it is a directory" : std::strerror(errno);
            return traits_type::eof();
        }
        if (n == 0) return traits_type::eof();
        m_offset += n;
        setg(m_piece, m_piece, m_piece + n);
        return traits_type::to_int_type(*gptr());
    }
}

}  // namespace kesdpm::docformat
