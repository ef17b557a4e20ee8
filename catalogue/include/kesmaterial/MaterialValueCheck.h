#pragma once
// The checks of an edited material value, shared by the property page and the command line
// so that both accept and refuse exactly the same texts with the same messages.

#include "kes/CString.h"
#include "kesmaterial/CatalogueExport.h"

class CMaterialLibItem;
class CMaterialLibPropVal;
class CMaterialTypeItem;
class CMaterialTypeProp;

namespace MaterialValueCheck {

// Which check a value gets follows its caption alone, unit suffix included: only the bare
// captions "名称" and "缩写" are the name and the abbreviation.
enum class RowKind { Name, Abbreviation, Numeric };
KESMATERIAL_API RowKind KindOfCaption(const CString& caption);

// Not empty, and only the digits 0-9, points (any number) and a minus sign in first place.
KESMATERIAL_API bool IsNumeric(const CString& text);

struct Verdict {
    bool bAccepted = true;
    CString strMessage;  // the message to show when refused
};

// Checks `text` typed into the row captioned `caption` of `pMaterial`, a material of
// `pType` (either may be null: then no duplicate-name test is made).
KESMATERIAL_API Verdict Check(const CString& caption, const CString& text, CMaterialTypeItem* pType,
                              CMaterialLibItem* pMaterial);

// A property's row caption as the editor shows it: the name, then "(unit)" when the unit is
// not empty. Which check a value gets follows from it.
KESMATERIAL_API CString RowCaption(CMaterialTypeProp& prop);

// Writes an accepted text into a value of `material` as the editor does: the name row
// renames the material too.
KESMATERIAL_API void Apply(const CString& caption, const CString& text, CMaterialLibItem& material,
                           CMaterialLibPropVal& value);

// The messages, exactly as users see them.
extern KESMATERIAL_API const char16_t* const kEmptyName;
extern KESMATERIAL_API const char16_t* const kForbiddenCharacters;
extern KESMATERIAL_API const char16_t* const kNameExists;
extern KESMATERIAL_API const char16_t* const kNotNumeric;
extern KESMATERIAL_API const char16_t* const kOutOfRange;

}  // namespace MaterialValueCheck
