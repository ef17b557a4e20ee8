#pragma once
// A store document read from an open file in pieces, from where the file's offset stood
// when the reading began, as read(2) would, without moving the offset: the reader passes
// over a large document more than once without ever holding its whole text.

#include <sys/types.h>

#include <streambuf>
#include <string>
#include <string_view>

namespace kesdpm::docformat {

class DocumentFileBuffer : public std::streambuf {
public:
    // `fd` stays the caller's: it is read with pread from `start` and never closed here.
    DocumentFileBuffer(int fd, off_t start) : m_fd(fd), m_offset(start) {}

    // The text not yet taken, up to the end of the piece read last (reading the next when
    // none is left); empty at the end of the text.
    std::string_view TakePiece();

    // Why a read failed; empty while all went well. A failed read ends the text there.
    const std::string& ReadError() const { return m_readError; }

protected:
    int_type underflow() override;

private:
    static constexpr std::size_t kPiece = 1 << 16;
    int m_fd;
    off_t m_offset;
    std::string m_readError;
    char m_piece[kPiece];
};

}  // namespace kesdpm::docformat
