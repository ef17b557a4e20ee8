#pragma once
// What `load` checks before it replaces a store: the catalogue that the loaded document
// would give, judged as the editor judges it, so that a document no editor could have made
// (and that would break later commands) never reaches the store file.

#include <string>
#include <vector>

namespace kesmaterial {

// Checks the store's content as it stands now (the document just loaded, not yet saved):
// every GUID used once and not empty; the library "User" with its DPC "材质" and the
// library that DPC includes; each user material's values as the edit dialog checks them,
// its name unique in its type. One line per problem, "PLACE: WHAT", the place named as in
// the document ("libraries[0].dpds[1].serials[2].values["21"]"); empty when all is well.
std::vector<std::string> CheckLoadedCatalogue();

}  // namespace kesmaterial
