/*
 * Moves whole files between disk or the standard streams and a string in memory, with "-" standing
 * for the stream. Reading reports failure through a message for the caller to print, while writing
 * prints its own and returns an exit status.
 */
#include "ExchangeFiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ExitCode.h"

namespace kesmaterial {

bool ReadInputFile(const std::string& name, std::string& bytes, std::string& error) {
    std::ostringstream buffer;
    if (name == "-") {
        buffer << std::cin.rdbuf();
        if (std::cin.bad()) {
            error = "cannot read standard input";
            return false;
        }
    } else {
        // Binary mode keeps the bytes as they are, with no line-end translation.
        std::ifstream in(name, std::ios::binary);
        if (!in) {
            error = "cannot read '" + name + "': " + std::strerror(errno);
            return false;
        }
        buffer << in.rdbuf();
        if (in.bad()) {
            error = "cannot read '" + name + "': " + std::strerror(errno);
            return false;
        }
    }
    // The caller's string is assigned only here, so a failed read leaves it as it was.
    bytes = std::move(buffer).str();
    return true;
}

int WriteOutputFile(CommandContext& context, const std::string& name, const std::string& bytes) {
    // Cleared so that an old error isn't reported as the cause; if it is still 0 after a failure,
    // the message says "output error".
    errno = 0;
    if (name == "-") {
        context.Out() << bytes;
        context.Out().flush();
        if (!context.Out()) {
            // Copied at once, since building the message may change errno.
            const int code = errno;
            return context.Fail(kExitStore, std::string("cannot write the output: ") +
                                                (code != 0 ? std::strerror(code) : "output error"));
        }
        return kExitOk;
    }
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing writes out what is still buffered, so a late error such as a full disk shows in the
    // test below; the destructor would drop it.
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
