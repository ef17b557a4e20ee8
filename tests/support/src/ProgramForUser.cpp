/*
 * Finds a path from which another user can execute a program, by trying it in a child process that
 * has taken that user's id. The given path is tried first; only when that fails are the program
 * and its libraries copied under the scratch folder and the copy tried in the same way. The copies
 * stay there, so later calls reuse them.
 */
#include "kes/testing/ProgramForUser.h"

#include <sys/wait.h>
#include <unistd.h>

namespace kes::testing {

namespace {

// Asks the system itself, as that user, whether the file is executable for it.
bool CanRun(const std::filesystem::path& program, uid_t user) {
    // The ids change only in a child, because a process that gave up root could not take it back.
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first: after setuid the process no longer has the right to change it.
        if (setgid(user) != 0 || setuid(user) != 0) _exit(125);
        execl("/usr/bin/test", "test", "-x", program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

}  // namespace

std::filesystem::path ProgramForUser(const std::filesystem::path& program,
                                     const std::filesystem::path& libraryDir, uid_t user,
                                     const std::filesystem::path& scratch, std::string& why) {
    namespace fs = std::filesystem;
    if (CanRun(program, user)) return program;

    const fs::path copy = scratch / "programs";
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    std::error_code error;
    // When lib is already there, a further program only adds its own file to bin.
    if (!fs::exists(copy / "lib")) {
        fs::create_directories(copy / "bin", error);
        if (!error)
            fs::copy(libraryDir, copy / "lib",
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        // The umask may have narrowed the new folders, so they are opened explicitly.
        for (const fs::path& folder : {copy, copy / "bin", copy / "lib"}) {
            if (!error) fs::permissions(folder, open, error);
        }
    }
    const fs::path copied = copy / "bin" / program.filename();
    if (!error && !fs::exists(copied)) fs::copy_file(program, copied, error);
    if (error) {
        why = "cannot copy " + program.string() + " for another user: " + error.message();
        return {};
    }
    if (!CanRun(copied, user)) {
        why = "user " + std::to_string(user) + " can run neither " + program.string() +
              " nor its copy in " + copy.string();
        return {};
    }
    return copied;
}

}  // namespace kes::testing
