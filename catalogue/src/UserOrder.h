#pragma once
// The order of a user list the user arranged across the products of its type. The load puts
// a list in product order first and record order second; a list arranged otherwise would
// come back grouped by product. Its save marks the list's first record, and a user list with
// a marked record is loaded in record order, the order the save wrote. The mark is a value
// under a column that no property has, so that every reader of values by property passes it
// over, and stores without it (all older files and documents) load as they always did. A
// list back in product order has its marks emptied.

#include <string_view>

namespace kesmaterial::detail {

inline constexpr int kUserOrderColumn = -1;
inline constexpr std::u16string_view kUserOrderMark = u"1";

}  // namespace kesmaterial::detail
