#pragma once
// What every fuzz target insists on; a broken promise aborts, so that libFuzzer keeps the
// input that broke it.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "kes/CString.h"

namespace kesfuzz {

[[noreturn]] inline void Broken(const char* promise, std::string_view detail = {}) {
    std::fprintf(stderr, "broken promise: %s\n%.*s\n", promise, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

inline void Require(bool holds, const char* promise, std::string_view detail = {}) {
    if (!holds) Broken(promise, detail);
}

inline bool IsUtf8(std::string_view bytes) {
    CString ignored;
    return CString::TryFromUtf8(bytes, ignored);
}

}  // namespace kesfuzz
