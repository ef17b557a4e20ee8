/*
 * Reads a whole input into a string and writes output from a string or a callback, with - standing
 * for standard input or output. Reading returns false with a message for the caller to report,
 * while writing reports through the command context and returns an exit status. Both explain a
 * failure by the words for errno where they can.
 */
#include "ExchangeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ExitCode.h"
#include "RecordOutput.h"

namespace kesmaterial {

namespace {

// Why a read failed, for a person: the C library's words, except where they would puzzle.
std::string ReadFailure(int code, bool bStandardInput) {
    if (code == EISDIR) return "it is a directory";
    if (code == EBADF && bStandardInput) return "it is closed";
    return std::strerror(code);
}

// Appends to text until read returns 0, the end of input. A read interrupted by a signal (EINTR)
// is retried, not reported. On failure errno is copied to code, because the caller's close may
// change it, and the bytes read so far stay in text.
bool ReadDescriptor(int fd, std::string& text, int& code) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            code = errno;
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

bool ReadInputFile(const std::string& name, std::string& text, std::string& error) {
    const bool bStandardInput = name == "-";
    const std::string source = bStandardInput ? "standard input" : "'" + FieldText(name) + "'";
    int code = 0;
    if (bStandardInput) {
        if (!ReadDescriptor(STDIN_FILENO, text, code)) {
            error = "cannot read standard input: " + ReadFailure(code, true);
            return false;
        }
        return true;
    }
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + source + ": " + ReadFailure(errno, false);
        return false;
    }
    struct stat info {};
    bool bRead = false;
    // Opening a directory read-only succeeds, so it is recognised here and given the code that
    // ReadFailure words as a directory.
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        code = EISDIR;
    } else {
        // A file of known size in one allocation: appending by doubling held up to twice the
        // file at the peak of an import.
        if (S_ISREG(info.st_mode) && info.st_size > 0)
            text.reserve(text.size() + static_cast<std::size_t>(info.st_size));
        bRead = ReadDescriptor(fd, text, code);
    }
    close(fd);
    if (!bRead) error = "cannot read " + source + ": " + ReadFailure(code, false);
    return bRead;
}

int WriteOutputFile(CommandContext& context, const std::string& name, const std::string& bytes) {
    return WriteOutputFile(context, name, [&bytes](std::ostream& out) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
}

int WriteOutputFile(CommandContext& context, const std::string& name,
                    const std::function<void(std::ostream&)>& write) {
    // Streams need not set errno, so a value left by an earlier call must not be taken for the
    // cause; 0 afterwards gives plain "output error".
    errno = 0;
    if (name == "-") {
        write(context.Out());
        context.Out().flush();
        if (!context.Out()) {
            const int code = errno;
            return context.Fail(kExitStore, std::string("cannot write the output: ") +
                                                (code != 0 ? std::strerror(code) : "output error"));
        }
        return kExitOk;
    }
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    if (out) write(out);
    // Closing flushes what is still buffered, so a full disk may show only here; the check after
    // it catches that.
    if (out) out.close();
    if (!out) {
        const int code = errno;
        return context.Fail(kExitStore, "cannot write '" + name + "': " +
                                            (code != 0 ? std::strerror(code) : "output error"));
    }
    return kExitOk;
}

std::string SourceName(const std::string& name) {
    return name == "-" ? std::string("standard input") : "'" + name + "'";
}

}  // namespace kesmaterial
