#pragma once
// Display names of one material kind, for the host's drop-down lists.

#include "kes/CString.h"
#include "kes/CStringArray.h"
#include "kesmaterial/CatalogueExport.h"

namespace MaterialTool {

// Appends the display names ("name(系统)" / "name(用户)") of the kind "管材", "保温层" or
// "防火包覆" (any other kind lists the water-pipe materials). bWater is true in a water-pipe
// setting. Reads the whole catalogue from the store on every call.
KESMATERIAL_API void GetMaterialName(const CString& strKind, CStringArray& arrName, bool bWater);

// The kinds GetMaterialName tells apart, in this order ("管材", "保温层", "防火包覆"),
// compared ignoring case; callers that refuse other kinds list these.
inline constexpr const char16_t* kMaterialKinds[] = {u"管材", u"保温层", u"防火包覆"};
KESMATERIAL_API bool IsMaterialKind(const CString& strKind);

}  // namespace MaterialTool
