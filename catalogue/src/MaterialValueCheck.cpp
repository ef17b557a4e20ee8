#include "kesmaterial/MaterialValueCheck.h"

#include <cstdio>
#include <limits>

#include "kes/StringUtils.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/CMaterialTypeProp.h"
#include "CatalogueNames.h"

namespace MaterialValueCheck {

const char16_t* const kEmptyName = u"材料名称不能为空！";
// The blank is forbidden too; the list has never shown it, so a refusal for a character it
// leaves out adds kInvisibleCharacter as a line of its own, naming the character.
const char16_t* const kForbiddenCharacters = u"名字不能包含下列任何字符：\n\\/:*?\"<>|";
const char16_t* const kInvisibleCharacter =
    u"也不能包含空格、控制字符或零宽字符，不能以空白开头或结尾（此处有%s）";
const char16_t* const kNameExists = u"材料已经存在";
const char16_t* const kNotNumeric = u"输入值包含非法字符！";
const char16_t* const kOutOfRange = u"取值范围需大于0.000001！";

namespace {

constexpr char16_t kForbidden[] = {u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|'};

bool HasForbiddenCharacter(const CString& text) {
    for (const char16_t c : kForbidden) {
        if (text.Find(c) >= 0) return true;
    }
    return false;
}

// Characters that draw as nothing or break a line: a name holding one looks like another
// name, or spills over the next row of every one-line display.
bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}
bool IsZeroWidth(char16_t c) { return (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF; }
bool IsBlank(char16_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

CString CodePoint(const char16_t* what, char16_t c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
    CString code;
    code.Format(u"%s U+%s", CString(what), CString::FromUtf8(hex));
    return code;
}

// What a user is told the refused character is.
CString DescribeCharacter(char16_t c) {
    switch (c) {
        case 0x20:
            return CString(u"空格");
        case 0x00:
            return CodePoint(u"空字符", c);
        case 0x09:
            return CodePoint(u"制表符", c);
        case 0x0A:
            return CodePoint(u"换行符", c);
        case 0x0D:
            return CodePoint(u"回车符", c);
        case 0x1B:
            return CodePoint(u"转义符", c);
        case 0x2028:
            return CodePoint(u"行分隔符", c);
        case 0x2029:
            return CodePoint(u"段落分隔符", c);
        default:
            break;
    }
    if (IsControl(c)) return CodePoint(u"控制字符", c);
    if (IsZeroWidth(c)) return CodePoint(u"零宽字符", c);
    return CodePoint(u"空白字符", c);
}

// Where the first character of `text` stands that no name may hold (the blank, a control or
// a zero-width character anywhere, any other blank at either end), or -1.
int FindInvisibleCharacter(const CString& text) {
    const int nLength = text.GetLength();
    for (int i = 0; i < nLength; ++i) {
        const char16_t c = text[i];
        if (c == 0x20 || IsControl(c) || IsZeroWidth(c)) return i;
        if ((i == 0 || i == nLength - 1) && IsBlank(c)) return i;
    }
    return -1;
}

Verdict Refuse(const char16_t* message) { return Verdict{false, CString(message)}; }

// The checks a name and an abbreviation share; accepted when the text may be either.
Verdict CheckNameText(const CString& text) {
    if (text.IsEmpty()) return Refuse(kEmptyName);
    if (HasForbiddenCharacter(text)) return Refuse(kForbiddenCharacters);
    const int nAt = FindInvisibleCharacter(text);
    if (nAt < 0) return {};
    CString line;
    line.Format(kInvisibleCharacter, DescribeCharacter(text[nAt]));
    return Verdict{false, CString(kForbiddenCharacters) + u"\n" + line};
}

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
        case RowKind::Name: {
            Verdict verdict = CheckNameText(text);
            if (!verdict.bAccepted) return verdict;
            if (pType != nullptr && pType->IsNameExist(text, pMaterial)) return Refuse(kNameExists);
            return {};
        }
        case RowKind::Abbreviation:
            return CheckNameText(text);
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
