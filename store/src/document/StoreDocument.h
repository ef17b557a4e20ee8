#pragma once
// The store document (JSON): the whole store in one text, for load and dump.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "StoreContent.h"

namespace kesdpm {

// Checks the whole document and builds its content. On error returns null and sets
// `error` to one line naming the place, e.g. "libraries[1].dpds[0].name: expected a string".
// A member name given twice in one object is refused when `bUniqueKeys`; otherwise the last
// of them counts.
std::unique_ptr<StoreContent> ParseStoreDocument(std::string_view json, std::string& error,
                                                 bool bUniqueKeys = false);

// The same for the document in the regular file open at `fd`, read in pieces from the
// file's offset to its end in each of the passes over it; the offset is not moved.
std::unique_ptr<StoreContent> ParseStoreDocumentFile(int fd, std::string& error,
                                                     bool bUniqueKeys = false);

// The content as a document, pretty printed, UTF-8 with non-ASCII text as it is; with
// `history`, the document carries those entries too.
std::string DumpStoreDocument(const StoreContent& content,
                              const std::vector<CKesDPMHistoryEntry>* history = nullptr);

// The same document written to `out` as the content is read, without the whole text in
// memory; the stream's state says whether it was written.
void WriteStoreDocument(const StoreContent& content,
                        const std::vector<CKesDPMHistoryEntry>* history, std::ostream& out);

}  // namespace kesdpm
