#pragma once
// The checks of a whole content that every reader runs once it has built one (the store
// file's, the server's and the store document's), so that what one refuses the others
// refuse: object ids unique across properties, products and records, and the names that
// must be unique in their place. A fault names its place as the store document does
// (libraries[1].dpds[0].products[0].id), the same for every reader.

#include <string>

#include "StoreContent.h"

namespace kesdpm {

// The first fault, "PLACE: WHAT" (names before ids, each in store order); empty when the
// content is sound. Records left out of the content are not looked at: each has its own
// note.
std::string FindContentFault(const StoreContent& content);

}  // namespace kesdpm
