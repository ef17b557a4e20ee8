#pragma once
// Large store documents and files for the benchmarks: the four material types, eight
// properties each, a mix of text and number values; half of the materials system, half
// user. The same count always gives the same store.

#include <string>

namespace bench {

// The store document of `materials` materials (rounded down to a multiple of 8).
std::string MakeStoreDocument(int materials);

// Writes that store as a store file at `path`, replacing what is there. False with a
// message in `error` when the store refuses.
bool WriteStoreFile(int materials, const std::string& path, std::string& error);

// A store file of `materials` materials in `folder`, made once and reused while the
// generator stays the same. Empty on failure (message in `error`).
std::string CachedStoreFile(int materials, const std::string& folder, std::string& error);

}  // namespace bench
