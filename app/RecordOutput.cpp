/*
 * Turns text into escaped output fields and deals with standard output that fails. FieldText scans
 * UTF-8 bytes in one pass, and its CString overload converts and then uses the same scan.
 * FlushOutput reports a failed stream as a message, while OutputReaderGone reads errno before it
 * probes the descriptor, so other calls in between can change its answer. EndOnClosedPipe ends the
 * process by signal.
 */
#include "RecordOutput.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace kesmaterial {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The high four bits give the first digit, the low four the second: 0x1b becomes \x1b.
void AppendHexEscape(std::string& out, unsigned char code) {
    out += "\\x";
    out += kHex[code >> 4];
    out += kHex[code & 0xf];
}

}  // namespace

std::string FieldText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        switch (byte) {
            case '\\':
                out += "\\\\";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            default:
                break;
        }
        if (byte < 0x20 || byte == 0x7f) {
            AppendHexEscape(out, byte);
            continue;
        }
        // U+0080-U+009F are C2 80-C2 9F in UTF-8; U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
        const auto next = [&](std::size_t k) {
            // Past the end this gives 0, which matches no continuation byte, so a truncated
            // sequence is copied unchanged.
            return i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0u;
        };
        if (byte == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) {
            // After C2 the second byte equals the code point: C2 85 is U+0085, written \x85.
            AppendHexEscape(out, static_cast<unsigned char>(next(1)));
            ++i;
            continue;
        }
        if (byte == 0xe2 && next(1) == 0x80 && (next(2) == 0xa8 || next(2) == 0xa9)) {
            out += next(2) == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        out += static_cast<char>(byte);
    }
    return out;
}

std::string FieldText(const CString& text) { return FieldText(text.ToUtf8()); }

bool FlushOutput(std::ostream& out, std::string& error) {
    // Cleared first, so that an old errno is not reported as the reason.
    errno = 0;
    out.flush();
    if (out) return true;
    const int code = errno;
    if (code == EBADF) {
        error = "cannot write the output: standard output is closed";
    } else {
        error = std::string("cannot write the output: ") +
                (code != 0 ? std::strerror(code) : "output error");
    }
    return false;
}

bool OutputReaderGone() {
    if (errno == EPIPE) return true;
    struct stat info {};
    if (fstat(STDOUT_FILENO, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
        return false;
    // The write end of a pipe without a reader polls as an error, a socket as hung up.
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    // A timeout of 0 makes poll return at once.
    return poll(&output, 1, 0) == 1 && (output.revents & (POLLERR | POLLHUP)) != 0;
}

void EndOnClosedPipe() {
    // An ignored or blocked SIGPIPE would not end the process, so both are undone before the
    // raise.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipeOnly, nullptr);
    std::raise(SIGPIPE);
    std::_Exit(128 + SIGPIPE);  // only if the signal could not end the process
}

}  // namespace kesmaterial
