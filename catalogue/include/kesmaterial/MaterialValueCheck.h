#pragma once
/// @file
/// The checks of an edited material value.

#include "kes/CString.h"
#include "kesmaterial/CatalogueExport.h"

class CMaterialLibItem;
class CMaterialLibPropVal;
class CMaterialTypeItem;
class CMaterialTypeProp;

/// The checks of an edited material value, shared by the property page and the command line
/// so that both accept and refuse exactly the same texts with the same messages.
namespace MaterialValueCheck {

/// Which check a value gets follows its caption alone, unit suffix included: only the bare
/// captions "名称" and "缩写" are the name and the abbreviation.
enum class RowKind {
    Name,          ///< "名称": not empty, no forbidden character, unique in the type.
    Abbreviation,  ///< "缩写": not empty, no forbidden character.
    Numeric        ///< Any other caption: a number above 0.000001.
};
/// The kind of check the row captioned `caption` gets.
KESMATERIAL_API RowKind KindOfCaption(const CString& caption);

/// Not empty, and only the digits 0-9, points (any number) and a minus sign in first place.
KESMATERIAL_API bool IsNumeric(const CString& text);

/// What a check made of a text.
struct Verdict {
    bool bAccepted = true;  ///< Whether the text may be written.
    CString strMessage;     ///< The message to show when refused.
};

/// Checks `text` typed into the row captioned `caption` of `pMaterial`, a material of
/// `pType` (either may be null: then no duplicate-name test is made).
KESMATERIAL_API Verdict Check(const CString& caption, const CString& text, CMaterialTypeItem* pType,
                              CMaterialLibItem* pMaterial);

/// A property's row caption as the editor shows it: the name, then "(unit)" when the unit is
/// not empty. Which check a value gets follows from it.
KESMATERIAL_API CString RowCaption(CMaterialTypeProp& prop);

/// Writes an accepted text into a value of `material` as the editor does: the name row
/// renames the material too. Nothing is checked here.
KESMATERIAL_API void Apply(const CString& caption, const CString& text, CMaterialLibItem& material,
                           CMaterialLibPropVal& value);

/// @name The messages, exactly as users see them
/// @{
extern KESMATERIAL_API const char16_t* const kEmptyName;  ///< "材料名称不能为空！"
/// "名字不能包含下列任何字符：" and, on a line of its own, the characters; a name with an
/// invisible character gets a third line naming it.
extern KESMATERIAL_API const char16_t* const kForbiddenCharacters;
extern KESMATERIAL_API const char16_t* const kNameExists;  ///< "材料已经存在"
extern KESMATERIAL_API const char16_t* const kNotNumeric;  ///< "输入值包含非法字符！"
extern KESMATERIAL_API const char16_t* const kOutOfRange;  ///< "取值范围需大于0.000001！"
/// @}

}  // namespace MaterialValueCheck
