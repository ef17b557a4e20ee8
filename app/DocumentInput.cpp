#include "DocumentInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ExchangeFiles.h"

namespace kesmaterial {
namespace {

bool IsRegularFile(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

DocumentInput::~DocumentInput() {
    if (m_bOwnsFd) close(m_fd);
}

bool DocumentInput::Open(const std::string& name, std::string& error) {
    if (name == "-") {
        if (IsRegularFile(STDIN_FILENO)) {
            m_fd = STDIN_FILENO;
            return true;
        }
        return ReadInputFile(name, m_text, error);
    }
    // Only a regular file is opened here: a FIFO opened and closed again would let its writer
    // write to nobody. Whatever cannot be opened is left to ReadInputFile, which says why.
    struct stat info {};
    if (stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && IsRegularFile(fd)) {
            m_fd = fd;
            m_bOwnsFd = true;
            return true;
        }
        if (fd >= 0) close(fd);
    }
    return ReadInputFile(name, m_text, error);
}

}  // namespace kesmaterial
