/*
 * Puts a connection's name together from a program name, kept in one string under a lock, and the
 * login and host, which are looked up anew on each call.
 */
#include "server/ServerClientName.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <vector>

#include "kesdpm/ServerClientName.h"

namespace kesdpm {
namespace {

std::mutex g_lock;
std::string& Program() {
    static std::string program;
    return program;
}

std::string LoginName() {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    // The entry's strings point into buffer, so the name is copied into the returned string before
    // buffer goes.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_name != nullptr && *found->pw_name != '\0') {
        return found->pw_name;
    }
    // A user that the password database does not know (a container's) is its number.
    return std::to_string(static_cast<long long>(geteuid()));
}

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // The last byte stays zero, so a name cut short is still terminated.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "?";
    std::string host = name;
    // Without a dot, find gives npos and the whole name stays.
    return host.substr(0, host.find('.'));
}

}  // namespace

void SetServerClientName(std::string_view program) {
    const std::lock_guard<std::mutex> hold(g_lock);
    Program() = std::string(program);
}

std::string ServerClientName() {
    std::string program;
    {
        // Held for the copy alone; the lookups below run unlocked.
        const std::lock_guard<std::mutex> hold(g_lock);
        program = Program();
    }
    if (program.empty()) program = program_invocation_short_name;
    return program + " (" + LoginName() + "@" + HostName() + ")";
}

}  // namespace kesdpm
