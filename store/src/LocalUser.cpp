#include "LocalUser.h"

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace kesdpm {

CString LocalUserAtHost() {
    // The same for the life of the process; a lookup in the password database may read a
    // file or ask a directory service, too slow for every save.
    static const CString who = FindLocalUserAtHost();
    return who;
}

CString FindLocalUserAtHost() {
    std::string user;
    const uid_t uid = ::geteuid();
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        user = found->pw_name;
    // A uid without an entry (a container's) is still somebody.
    if (user.empty()) user = std::to_string(uid);
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') host[0] = '?';
    return CString::FromUtf8(user + "@" + host);
}

}  // namespace kesdpm
