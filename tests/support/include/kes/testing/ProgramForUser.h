#pragma once
// Running a built program as another user (the permission tests run it as nobody when the
// tests run as root). A checkout in a private home (mode 0700, such as root's) is out of that
// user's reach, so the program is then run from a copy.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace kes::testing {

constexpr uid_t kNobody = 65534;

// A path from which `user` can run `program`: the program itself when the user reaches it,
// else a copy of it and of `libraryDir` (the programs find their libraries at ../lib) in
// `scratch`/programs; `scratch` must be a folder the user may pass through. Empty, with
// `why` saying so, when the user can run neither.
std::filesystem::path ProgramForUser(const std::filesystem::path& program,
                                     const std::filesystem::path& libraryDir, uid_t user,
                                     const std::filesystem::path& scratch, std::string& why);

}  // namespace kes::testing
