#pragma once
// What the standard catalogue must hold: the four material types in catalogue order with the
// columns each must carry, the units with their symbols, and the property aliases the rules
// look for.

#include <string_view>

namespace kescatalogue::detail {

// The four material types in catalogue order, and which columns each must carry.
struct ExpectedType {
    std::u16string_view name;
    bool needsRoughness;
    bool needsConductivity;
    bool fireProof;
    bool nameFiltered;  // the host's drop-down leaves out "风" or "水" names of this type
};

inline constexpr ExpectedType kExpectedTypes[] = {
    {u"风管管材", true, false, false, false},
    {u"保温材料", false, true, false, true},
    {u"水管管材", true, false, false, false},
    {u"防火包覆材料", false, false, true, true},
};

struct ExpectedUnit {
    std::u16string_view unit;
    std::u16string_view symbol;
};

inline constexpr ExpectedUnit kExpectedUnits[] = {
    {u"kg/m3", u"kg/m³"},
    {u"W/(m.K)", u"W/(m·K)"},
    {u"mm", u"mm"},
};

inline constexpr std::u16string_view kNameAlias = u"名称";
inline constexpr std::u16string_view kAbbreviationAlias = u"缩写";
inline constexpr std::u16string_view kDensityAlias = u"密度";
inline constexpr std::u16string_view kRoughnessAlias = u"粗糙度";
inline constexpr std::u16string_view kConductivityAlias = u"导热系数";
inline constexpr std::u16string_view kAirMark = u"风";
inline constexpr std::u16string_view kWaterMark = u"水";

}  // namespace kescatalogue::detail
