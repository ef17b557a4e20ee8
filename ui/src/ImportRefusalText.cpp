/*
 * Turns a refusal of an import into one line of Chinese by choosing a sentence for its kind and
 * filling it with the refusal's parts. The place is worded separately, from the pieces that the
 * exchange's reader splits it into, and put in front of the reason. Some reasons name a second
 * place, which goes through the same wording. Two fallbacks keep a refusal readable: a place that
 * cannot be split is shown as it stands, and a refusal without a Chinese reason shows the
 * exchange's own line.
 */
#include "ImportRefusalText.h"

#include <string>
#include <vector>

#include "LibraryDialogTexts.h"

namespace kesmaterial::ui {
namespace {

using Kind = exchange::Refusal::Kind;

// The list needs one text for each %s, in the order in which the Chinese sentence names them.
// Numbers among a refusal's parts are already text, so they come through here too.
CString Formatted(const char16_t* format, const std::vector<CString>& args) {
    std::vector<CString::FormatArg> list(args.begin(), args.end());
    CString text;
    text.FormatList(format, list);
    return text;
}

// For formats with a single %d, filled from an int.
CString WithNumber(const char16_t* format, int number) {
    CString text;
    text.Format(format, number);
    return text;
}

}  // namespace

CString PlaceText(const exchange::Place& place) {
    const exchange::PlaceParts parts = exchange::ReadPlace(place);
    if (!parts.bRead) return CString::FromUtf8(place);
    if (parts.bFile) return kPlaceFile;
    CString text;
    // A row decides the form: type, material and member are not looked at once there is one. Row
    // and column are printed as they come, with no 1 added. Row 5 with a caption but a negative
    // column gives "第5行（密度）".
    if (parts.nRow >= 0) {
        text = WithNumber(kPlaceRowFormat, parts.nRow);
        if (parts.nColumn >= 0) text += WithNumber(kPlaceColumnFormat, parts.nColumn);
        if (!parts.strCaption.empty())
            text += Formatted(kPlaceCaptionFormat, {CString::FromUtf8(parts.strCaption)});
        return text;
    }
    // Type and material count from 0 and are shown from 1: type 0 and material 1 become
    // "第1类第2个材料". A negative index adds nothing.
    if (parts.nType >= 0) text = WithNumber(kPlaceTypeFormat, parts.nType + 1);
    if (parts.nMaterial >= 0) text += WithNumber(kPlaceMaterialFormat, parts.nMaterial + 1);
    // A named value goes before a member, so at most one of these endings is added.
    if (!parts.strValue.empty()) {
        text += Formatted(kPlaceValueFormat, {CString::FromUtf8(parts.strValue)});
    } else if (parts.strMember == "guid") {
        text += kPlaceGuid;
    } else if (parts.strMember == "type" && parts.nMaterial < 0) {
        // Only the type's own "type" member reads as the type name; inside a material the same
        // member takes the general wording below.
        text += kPlaceTypeName;
    } else if (!parts.strMember.empty()) {
        // With nothing in front, the wording drops the leading "的": "“x”项" instead of "第1类的“x”项".
        text += Formatted(text.IsEmpty() ? kPlaceMemberFormat : kPlaceOfTypeFormat,
                          {CString::FromUtf8(parts.strMember)});
    }
    return text;
}

CString ImportRefusalText(const exchange::Refusal& refusal) {
    // Same indexes as refusal.parts, so a has() check covers both lists.
    std::vector<CString> p;
    for (const std::string& part : refusal.parts) p.push_back(CString::FromUtf8(part));
    // A kind whose parts are missing shows the English line: nothing is lost.
    const auto has = [&](std::size_t count) { return p.size() >= count; };
    // Stays empty until a case finds a sentence; empty is the sign for the fallback after the
    // switch.
    CString why;
    switch (refusal.eKind) {
        case Kind::NotJson:
            // Without a line and column this kind still has a Chinese sentence, unlike the kinds
            // that need their parts.
            why = has(2) ? Formatted(kRefusedNotJsonAtFormat, {p[0], p[1]})
                         : CString(kRefusedNotJson);
            break;
        case Kind::NulByte:
            if (has(1)) why = Formatted(kRefusedNulByteFormat, {p[0]});
            break;
        case Kind::ExpectedObject:
            why = kRefusedExpectedObject;
            break;
        case Kind::ExpectedArray:
            why = kRefusedExpectedArray;
            break;
        case Kind::ExpectedString:
            why = kRefusedExpectedString;
            break;
        case Kind::ExpectedInteger:
            if (has(1)) why = Formatted(kRefusedExpectedIntegerFormat, {p[0]});
            break;
        case Kind::WrongFormat:
            if (has(1)) why = Formatted(kRefusedWrongFormatFormat, {p[0]});
            break;
        case Kind::UnknownVersion:
            if (has(2)) why = Formatted(kRefusedUnknownVersionFormat, {p[0], p[1]});
            break;
        case Kind::MemberTwice:
            if (has(1)) why = Formatted(kRefusedMemberTwiceFormat, {p[0]});
            break;
        case Kind::UnknownMember:
            if (has(1)) why = Formatted(kRefusedUnknownMemberFormat, {p[0]});
            break;
        case Kind::MissingMember:
            if (has(1)) why = Formatted(kRefusedMissingMemberFormat, {p[0]});
            break;
        case Kind::BrokenQuoting:
            why = kRefusedBrokenQuoting;
            break;
        case Kind::CsvReaderFailed:
            if (has(1)) why = Formatted(kRefusedCsvReaderFormat, {p[0]});
            break;
        case Kind::UnknownEncoding:
            why = kRefusedUnknownEncoding;
            break;
        case Kind::NotUtf8:
            why = kRefusedNotUtf8;
            break;
        case Kind::NoHeader:
            if (has(2)) why = Formatted(kRefusedNoHeaderFormat, {p[0], p[1]});
            break;
        case Kind::CaptionTwice:
            if (has(2)) why = Formatted(kRefusedCaptionTwiceFormat, {p[0], p[1]});
            break;
        case Kind::UnknownCaption:
            if (has(2)) why = Formatted(kRefusedUnknownCaptionFormat, {p[0], p[1]});
            break;
        case Kind::FieldCount:
            if (has(2)) why = Formatted(kRefusedFieldCountFormat, {p[0], p[1]});
            break;
        case Kind::UnknownType:
            if (has(1)) why = Formatted(kRefusedUnknownTypeFormat, {p[0]});
            break;
        case Kind::UnknownProperty:
            if (has(2)) why = Formatted(kRefusedUnknownPropertyFormat, {p[0], p[1]});
            break;
        case Kind::NotAGuid:
            if (has(1)) why = Formatted(kRefusedNotAGuidFormat, {p[0]});
            break;
        case Kind::GuidTwice:
            if (has(2))
                why = Formatted(kRefusedGuidTwiceFormat, {p[0], PlaceText(refusal.parts[1])});
            break;
        case Kind::SystemGuid:
            // The sentence names the type before the material, while the parts hold the material's
            // name first, hence 0, 2, 1.
            if (has(3)) why = Formatted(kRefusedSystemGuidFormat, {p[0], p[2], p[1]});
            break;
        case Kind::OtherTypesGuid:
            if (has(4)) why = Formatted(kRefusedOtherTypesGuidFormat, {p[0], p[2], p[1], p[3]});
            break;
        case Kind::NoValue:
            if (has(2)) why = Formatted(kRefusedNoValueFormat, {p[0], p[1]});
            break;
        case Kind::ValueRefused:
            // The part is already the whole reason and is shown unchanged; an empty one leads to
            // the fallback.
            if (has(1)) why = p[0];
            break;
        case Kind::NameReplacedTwice:
            if (has(3)) {
                why = Formatted(kRefusedNameReplacedTwiceFormat,
                                {p[1], p[0],
                                 p[2].IsEmpty() ? CString(kRefusedNameReplacedTwiceByAnother)
                                                : PlaceText(refusal.parts[2])});
            }
            break;
        case Kind::DefinitionRefused:
            if (has(1)) why = Formatted(kRefusedDefinitionFormat, {p[0]});
            break;
        case Kind::Other:
            break;
    }
    // The exchange's line is returned alone, without the Chinese place in front.
    if (why.IsEmpty()) return CString::FromUtf8(refusal.strLine);
    const CString place = PlaceText(refusal.place);
    // An empty place also drops the separator, so the line never starts with "：".
    return place.IsEmpty() ? why : place + kPlaceSeparator + why;
}

}  // namespace kesmaterial::ui
