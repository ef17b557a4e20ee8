/*
 * Makes a hidden file beside the target path, and later gives it its final name by a hard link,
 * without copying. Both names lie in one folder because a link cannot cross file systems. Make
 * comes first, then the caller fills the file at Path(), then Publish; until that succeeds, the
 * destructor removes the file.
 */
#include "sqlite/NewStoreFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Guid.h"
#include "kes/CString.h"

namespace kesdpm {
namespace {

// Makes a name just given to a file in that folder last through a power cut.
void SyncFolder(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The store is already in place by now, so a folder that cannot be opened is not reported as a
    // failure.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

NewStoreFile::~NewStoreFile() {
    if (!m_strPath.empty()) {
        ::unlink(m_strPath.c_str());
        ::unlink((m_strPath + "-journal").c_str());
    }
}

bool NewStoreFile::Make(const std::string& path) {
    const std::filesystem::path target(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string tag = CString(NewGuid().substr(0, 8)).ToUtf8();
        const std::string made =
            (target.parent_path() / ("." + target.filename().string() + ".new-" + tag)).string();
        // O_EXCL makes a name already in use fail with EEXIST, the one error that is tried again
        // with a new tag.
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            m_strPath = made;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

KES::ErrorStatus NewStoreFile::Publish(const std::string& path, std::string& error) {
    // link(2) puts the file at its path only if nothing is there, atomically.
    if (::link(m_strPath.c_str(), path.c_str()) != 0) {
        // Kept at once, because building the text may change errno.
        const int code = errno;
        error = code == EEXIST
                    ? "another program made a store at this path meanwhile"
                    : std::string("cannot put the new store in place: ") + std::strerror(code);
        return code == EEXIST ? KES::eExists : KES::eIoError;
    }
    ::unlink(m_strPath.c_str());
    // An empty path tells the destructor that nothing is left to remove.
    m_strPath.clear();
    SyncFolder(path);
    return KES::eOk;
}

}  // namespace kesdpm
