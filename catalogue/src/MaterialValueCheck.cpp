#include "kesmaterial/MaterialValueCheck.h"

#include <limits>

#include "kes/StringUtils.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/CMaterialTypeProp.h"
#include "CatalogueNames.h"

namespace MaterialValueCheck {

const char16_t* const kEmptyName = u"材料名称不能为空！";
// The blank is forbidden too, but the message has never listed it.
const char16_t* const kForbiddenCharacters = u"名字不能包含下列任何字符：\n\\/:*?\"<>|";
const char16_t* const kNameExists = u"材料已经存在";
const char16_t* const kNotNumeric = u"输入值包含非法字符！";
const char16_t* const kOutOfRange = u"取值范围需大于0.000001！";

namespace {

constexpr char16_t kForbidden[] = {u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|', u' '};

bool HasForbiddenCharacter(const CString& text) {
    for (const char16_t c : kForbidden) {
        if (text.Find(c) >= 0) return true;
    }
    return false;
}

Verdict Refuse(const char16_t* message) { return Verdict{false, CString(message)}; }

// The number a numeric text stands for, read as the C library's wcstod reads it ("1.2.3" is
// 1.2, "-" and "." are 0), but independent of the locale that the GUI toolkit installs.
// StrToDbl gives 0 for a number too large for a double, where wcstod gives infinity, which
// passes the range test: a number with a non-zero digit before its point is no underflow.
double ReadNumber(const CString& text) {
    const double value = StringUtils::StrToDbl(text, StringUtils::eLeadingNumber);
    if (value != 0.0) return value;
    const bool bNegative = !text.IsEmpty() && text[0] == u'-';
    for (int i = bNegative ? 1 : 0; i < text.GetLength() && text[i] != u'.'; ++i) {
        if (text[i] != u'0') {
            return bNegative ? -std::numeric_limits<double>::infinity()
                             : std::numeric_limits<double>::infinity();
        }
    }
    return value;
}

}  // namespace

RowKind KindOfCaption(const CString& caption) {
    if (caption == CString(kesmaterial::detail::kNameProperty)) return RowKind::Name;
    if (caption == CString(kesmaterial::detail::kAbbreviationProperty))
        return RowKind::Abbreviation;
    return RowKind::Numeric;
}

bool IsNumeric(const CString& text) {
    if (text.IsEmpty()) return false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        const bool ok = (c >= u'0' && c <= u'9') || c == u'.' || (c == u'-' && i == 0);
        if (!ok) return false;
    }
    return true;
}

Verdict Check(const CString& caption, const CString& text, CMaterialTypeItem* pType,
              CMaterialLibItem* pMaterial) {
    switch (KindOfCaption(caption)) {
        case RowKind::Name:
            if (text.IsEmpty()) return Refuse(kEmptyName);
            if (HasForbiddenCharacter(text)) return Refuse(kForbiddenCharacters);
            if (pType != nullptr && pType->IsNameExist(text, pMaterial)) return Refuse(kNameExists);
            return {};
        case RowKind::Abbreviation:
            if (text.IsEmpty()) return Refuse(kEmptyName);
            if (HasForbiddenCharacter(text)) return Refuse(kForbiddenCharacters);
            return {};
        case RowKind::Numeric:
            break;
    }
    if (!IsNumeric(text)) return Refuse(kNotNumeric);
    if (!(ReadNumber(text) > 0.000001)) return Refuse(kOutOfRange);
    return {};
}

CString RowCaption(CMaterialTypeProp& prop) {
    CString caption = prop.GetPropName();
    const CString unit = prop.GetUnit();
    if (!unit.IsEmpty()) {
        CString suffix;
        suffix.Format(u"(%s)", unit);
        caption += suffix;
    }
    return caption;
}

void Apply(const CString& caption, const CString& text, CMaterialLibItem& material,
           CMaterialLibPropVal& value) {
    if (KindOfCaption(caption) == RowKind::Name) {
        CMaterialLibItem* pOwner = value.GetMaterialItem();
        (pOwner != nullptr ? pOwner : &material)->SetMaterialName(text);
    }
    value.SetPropVal(text);
}

}  // namespace MaterialValueCheck
