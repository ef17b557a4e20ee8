#pragma once
/// @file
/// Copies of materials.

#include "kes/CString.h"
#include "kesmaterial/CatalogueExport.h"

class CMaterialLibItem;
class CMaterialTypeItem;

/// A new user material made from another one, system or user, of the same type: every
/// property value and the fire flag copied, a fresh GUID and a fresh name. The library
/// dialog's duplicate command and `kesmaterial copy` both make their copies here.
namespace MaterialDuplicate {

/// The name of a copy of a material named strName in the type: strName followed by "-副本",
/// then "-副本2", "-副本3", ... the first one that no user material of the type carries.
/// When that name would fail the name check (strName holds a character a name may not
/// hold), the type's next "新建材料n" name instead.
KESMATERIAL_API CString GetCopyName(CMaterialTypeItem& type, const CString& strName);

/// Makes the copy of `source` with New and appends it at the end of the type's user list
/// (the type owns it); its material id is given at the first save, as for any new material.
/// Null, with nothing changed, when the type cannot make a new material (the store's
/// GetLastStatus says why, as for CMaterialTypeItem::New).
KESMATERIAL_API CMaterialLibItem* Duplicate(CMaterialTypeItem& type, CMaterialLibItem& source);

}  // namespace MaterialDuplicate
