/*
 * Replaces the store's content with a document read from a file or standard input. The input is
 * read completely, loaded into the store in memory, checked unless --no-check is given, and only
 * then saved. A failure before the save returns without writing the store file. The reading is
 * done with system calls, so that the message can give the reason of a failure from errno.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Command.h"
#include "ExitCode.h"
#include "LoadCheck.h"
#include "RecordOutput.h"
#include "kesdpm/CKesDPMManager.h"

namespace kesmaterial {
namespace {

constexpr const char* kUsage = "load [--no-check] FILE";

// Why a read failed, for a person: the C library's words, except where they would puzzle.
std::string ReadFailure(int code, bool bStandardInput) {
    // code is an errno value; the two cases with words of their own are a directory and a standard
    // input that is not open.
    if (code == EISDIR) return "it is a directory";
    if (code == EBADF && bStandardInput) return "it is closed";
    return std::strerror(code);
}

bool ReadDescriptor(int fd, std::string& text, int& code) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // read returns 0 at the end of the input, so an empty input succeeds with empty text.
        if (n == 0) return true;
        if (n < 0) {
            // A signal that arrives before any data is no failure, and the read is tried again.
            if (errno == EINTR) continue;
            // errno is kept at once, because the close that the caller does afterwards may change
            // it.
            code = errno;
            return false;
        }
        // A read may return less than the buffer holds, as pipes often do, so only the n bytes
        // received are appended.
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

bool ReadAll(const std::string& name, std::string& text, std::string& error) {
    const bool bStandardInput = name == "-";
    const std::string source = bStandardInput ? "standard input" : "'" + FieldText(name) + "'";
    int code = 0;
    // Standard input is neither opened nor closed here, unlike a named file.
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
    // Opening a directory for reading succeeds, so it is recognised here. When fstat itself fails,
    // the read below is still tried and gives the reason.
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        code = EISDIR;
    } else {
        bRead = ReadDescriptor(fd, text, code);
    }
    // The descriptor is closed on both paths, whether the read worked or not.
    close(fd);
    if (!bRead) error = "cannot read " + source + ": " + ReadFailure(code, false);
    return bRead;
}

}  // namespace

int RunLoad(CommandContext& context) {
    bool bCheck = true;
    std::vector<std::string> files;
    // The option may stand before or after the file name, and "-" is collected like a name.
    for (const std::string& argument : context.Arguments()) {
        if (argument == "--no-check")
            bCheck = false;
        else
            files.push_back(argument);
    }
    if (files.size() != 1) return context.UsageError(kUsage);
    const std::string& name = files[0];
    std::string document;
    std::string error;
    // The input is read before the store is touched, so that a missing file changes nothing.
    if (!ReadAll(name, document, error)) return context.Fail(kExitRejected, error);
    if (const int status = context.OpenStore(); status != kExitOk) return status;

    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    const std::string source = name == "-" ? "standard input" : "'" + FieldText(name) + "'";
    // The document replaces the store's content in memory only; the file changes with the
    // save, after the checks.
    const auto duplicates =
        bCheck ? CKesDPMManager::DuplicateKeys::Refused : CKesDPMManager::DuplicateKeys::LastWins;
    // The check also covers repeated keys: with it they are refused while loading, without it the
    // last one wins.
    if (store.LoadDocument(document, duplicates) != KES::eOk) {
        return context.Fail(kExitRejected, "cannot load " + source + ": " + store.GetLastError());
    }
    if (bCheck) {
        const std::vector<std::string> problems = CheckLoadedCatalogue();
        if (!problems.empty()) {
            // Each problem gets a line of its own, and the closing line counts them. Returning
            // here skips the save, so the content loaded in memory is not written.
            for (const std::string& problem : problems) {
                context.Fail(kExitRejected, "cannot load " + source + ": " + problem);
            }
            return context.Fail(kExitRejected,
                                source + ": " + std::to_string(problems.size()) +
                                    (problems.size() == 1 ? " problem" : " problems") +
                                    ", nothing loaded (load --no-check loads it as it is)");
        }
    }
    // The store is saved directly, since this command holds no catalogue object to save through.
    if (store.SaveWork() != KES::eOk) return context.Fail(kExitStore, store.GetLastError());
    return kExitOk;
}

}  // namespace kesmaterial
