#pragma once
// The rules a standard catalogue must keep beyond what the store accepts: the store takes
// many documents that the catalogue then reads wrongly (a record whose product matches no
// product of its definition is never loaded, a missing value shows as an empty row, a name
// with a blank can never be typed back into the editor). So these are the catalogue's own
// rules and the checks the material editor applies, so that every shipped value is one a
// user could have entered.

#include <string>
#include <string_view>
#include <vector>

namespace kescatalogue {

// Reads `document` through the store (into the process's store, in memory, which it
// leaves closed) and gives every problem found, one line each, "place: what". A document
// the store refuses gives the store's one message, which names its place in the text;
// places after that name the store's objects: "System.风管管材.serials[2].product".
std::vector<std::string> CheckCatalogueDocument(std::string_view document);

}  // namespace kescatalogue
