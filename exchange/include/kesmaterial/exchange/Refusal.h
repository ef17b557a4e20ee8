#pragma once
/// @file
/// Why the exchange refused a file, in parts that a caller words in its own language: the kind
/// of fault, where it stands, and the names and numbers it gives. The English line beside them
/// is what the command line prints.

#include <string>
#include <vector>

#include "kesmaterial/exchange/ExchangeExport.h"
#include "kesmaterial/exchange/MaterialsFile.h"

namespace kesmaterial::exchange {

/// One reason the exchange refused a file.
struct Refusal {
    /// `parts` of each kind, in this order (texts as the English line shows them).
    enum class Kind {
        Other,  ///< No parts: only the English line says it.
        // The materials file's form.
        NotJson,          ///< Parts: [line, column] where the parser names them, else none.
        NulByte,          ///< Parts: [the byte's offset].
        ExpectedObject,   ///< No parts.
        ExpectedArray,    ///< No parts.
        ExpectedString,   ///< No parts.
        ExpectedInteger,  ///< Parts: [what stands there].
        WrongFormat,      ///< Parts: [the format's name].
        UnknownVersion,   ///< Parts: [the file's version, the one this program reads].
        MemberTwice,      ///< Parts: [the member's name].
        UnknownMember,    ///< Parts: [the member's name].
        MissingMember,    ///< Parts: [the member's name].
        // CSV.
        BrokenQuoting,    ///< No parts.
        CsvReaderFailed,  ///< Parts: [the CSV reader's own message].
        UnknownEncoding,  ///< No parts.
        NotUtf8,          ///< No parts.
        NoHeader,         ///< Parts: [the type, the GUID column's caption].
        CaptionTwice,     ///< Parts: [the caption, the column that has it first].
        UnknownCaption,   ///< Parts: [the type, the caption].
        FieldCount,       ///< Parts: [the row's fields, the header's].
        // The merge.
        UnknownType,        ///< Parts: [the type].
        UnknownProperty,    ///< Parts: [the type, the property].
        NotAGuid,           ///< Parts: [the text].
        GuidTwice,          ///< Parts: [the GUID, where it stands first].
        SystemGuid,         ///< Parts: [the GUID, the system material, its type].
        OtherTypesGuid,     ///< Parts: [the GUID, the user material, its type, the file's type].
        NoValue,            ///< Parts: [the material, the property].
        ValueRefused,       ///< Parts: [the editor's own message, in Chinese].
        NameReplacedTwice,  ///< Parts: [the name, the type, where else (empty: another material)].
        DefinitionRefused,  ///< Parts: [the type].
    };
    Kind eKind = Kind::Other;        ///< The kind of fault.
    Place place;                     ///< empty: the file as a whole
    std::vector<std::string> parts;  ///< The names and numbers of the kind, in its order.
    std::string strLine;             ///< "place: why", in English
};

/// A place read back into its parts: "types[0].materials[2].values.密度" or
/// "row 3, column 2 (密度)". What is not given is -1 or empty.
struct PlaceParts {
    int nType = -1;          ///< from 0
    int nMaterial = -1;      ///< from 0, within the type
    std::string strMember;   ///< of a type or a material: "type", "guid"; at the top: "format", …
    std::string strValue;    ///< the property under "values"
    int nRow = -1;           ///< from 1, as shown
    int nColumn = -1;        ///< from 1
    std::string strCaption;  ///< the column's caption
    bool bFile = false;      ///< "file", the file as a whole
    bool bRead = true;       ///< false: the text is not of this form (show it as it is)
};
/// Reads a place of a refusal back into its parts, for a caller that words it itself.
KESMATERIAL_EXCHANGE_API PlaceParts ReadPlace(const Place& place);

}  // namespace kesmaterial::exchange
