#pragma once
/// @file
/// Display names of one material kind, for the host's drop-down lists.

#include "kes/CString.h"
#include "kes/CStringArray.h"
#include "kesmaterial/CatalogueExport.h"

/// The lookups a host makes without a catalogue of its own.
namespace MaterialTool {

/// Appends the display names ("name(系统)" / "name(用户)") of the kind "管材", "保温层" or
/// "防火包覆" (any other kind lists the water-pipe materials), system materials first.
/// bWater is true in a water-pipe setting: "管材" then lists the water-pipe materials in
/// place of the air-duct ones, and "保温层" and "防火包覆" leave out the system materials
/// whose name holds "风" (without bWater: "水"). Reads the kind's type from the store on every
/// call, into a catalogue of its own that holds only that type; several threads may call it
/// at once over an open store.
/// Nothing is appended when the store holds no catalogue.
KESMATERIAL_API void GetMaterialName(const CString& strKind, CStringArray& arrName, bool bWater);

/// The kinds GetMaterialName tells apart, in this order ("管材", "保温层", "防火包覆"),
/// compared ignoring case; callers that refuse other kinds list these.
inline constexpr const char16_t* kMaterialKinds[] = {u"管材", u"保温层", u"防火包覆"};
/// Whether `strKind` is one of kMaterialKinds, letter case ignored.
KESMATERIAL_API bool IsMaterialKind(const CString& strKind);

}  // namespace MaterialTool
