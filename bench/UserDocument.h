#pragma once
// The standard catalogue with user materials whose values pass the editor's checks, for the
// benchmarks of the commands that check what they take in (load, import).

#include <string>

namespace bench {

// The store document (compact) of the standard catalogue with `count` user materials
// spread over its four types.
std::string DocumentWithUsers(int count);

}  // namespace bench
