#pragma once
// Names the catalogue reads in the store and shows, each spelled once. Plain arrays, so
// that nothing runs at load.

namespace kesmaterial::detail {

// Property names (a property's alias) the catalogue treats by name.
inline constexpr char16_t kNameProperty[] = u"名称";
inline constexpr char16_t kAbbreviationProperty[] = u"缩写";
inline constexpr char16_t kDensityProperty[] = u"密度";
// Parameter aliases that mark the name and the fire-proof columns.
inline constexpr char16_t kNameParam[] = u"Name";
inline constexpr char16_t kFireParam[] = u"IsFire";
// What a display name in the host's lists ends with.
inline constexpr char16_t kSystemSuffix[] = u"(系统)";
inline constexpr char16_t kUserSuffix[] = u"(用户)";
// What the name of a duplicate ends with, before its number from the second copy on.
inline constexpr char16_t kCopySuffix[] = u"-副本";

}  // namespace kesmaterial::detail
