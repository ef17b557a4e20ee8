#pragma once
// The physical limit the store's open is measured against: the plain C loop over a prepared
// SELECT of every table of a file, stepping every row and reading every column in the form
// the file holds it.

#include <cstdint>
#include <string>

namespace bench {

struct PlainReadResult {
    bool ok = false;
    std::int64_t rows = 0;
    std::int64_t bytes = 0;  // text and blob bytes read, so that nothing is optimised away
    std::string error;
};

PlainReadResult PlainSqliteRead(const std::string& path);

}  // namespace bench
