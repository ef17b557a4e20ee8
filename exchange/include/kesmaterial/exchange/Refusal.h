#pragma once
// Why the exchange refused a file, in parts that a caller words in its own language: the kind
// of fault, where it stands, and the names and numbers it gives. The English line beside them
// is what the command line prints.

#include <string>
#include <vector>

#include "kesmaterial/exchange/ExchangeExport.h"
#include "kesmaterial/exchange/MaterialsFile.h"

namespace kesmaterial::exchange {

struct Refusal {
    // `parts` of each kind, in this order (texts as the English line shows them).
    enum class Kind {
        Other,  // none: only the English line says it
        // The materials file's form.
        NotJson,          // [line, column] where the parser names them, else none
        NulByte,          // [the byte's offset]
        ExpectedObject,   // none
        ExpectedArray,    // none
        ExpectedString,   // none
        ExpectedInteger,  // [what stands there]
        WrongFormat,      // [the format's name]
        UnknownVersion,   // [the file's version, the one this program reads]
        MemberTwice,      // [the member's name]
        UnknownMember,    // [the member's name]
        MissingMember,    // [the member's name]
        // CSV.
        BrokenQuoting,    // none
        CsvReaderFailed,  // [the CSV reader's own message]
        UnknownEncoding,  // none
        NotUtf8,          // none
        NoHeader,         // [the type, the GUID column's caption]
        CaptionTwice,     // [the caption, the column that has it first]
        UnknownCaption,   // [the type, the caption]
        FieldCount,       // [the row's fields, the header's]
        // The merge.
        UnknownType,        // [the type]
        UnknownProperty,    // [the type, the property]
        NotAGuid,           // [the text]
        GuidTwice,          // [the GUID, where it stands first]
        SystemGuid,         // [the GUID, the system material, its type]
        OtherTypesGuid,     // [the GUID, the user material, its type, the file's type]
        NoValue,            // [the material, the property]
        ValueRefused,       // [the editor's own message, in Chinese]
        NameReplacedTwice,  // [the name, the type, where else (empty: another material)]
        DefinitionRefused,  // [the type]
    };
    Kind eKind = Kind::Other;
    Place place;  // empty: the file as a whole
    std::vector<std::string> parts;
    std::string strLine;  // "place: why", in English
};

// A place read back into its parts: "types[0].materials[2].values.密度" or
// "row 3, column 2 (密度)". What is not given is -1 or empty.
struct PlaceParts {
    int nType = -1;          // from 0
    int nMaterial = -1;      // from 0, within the type
    std::string strMember;   // of a type or a material: "type", "guid"; at the top: "format", …
    std::string strValue;    // the property under "values"
    int nRow = -1;           // from 1, as shown
    int nColumn = -1;        // from 1
    std::string strCaption;  // the column's caption
    bool bFile = false;      // "file", the file as a whole
    bool bRead = true;       // false: the text is not of this form (show it as it is)
};
KESMATERIAL_EXCHANGE_API PlaceParts ReadPlace(const Place& place);

}  // namespace kesmaterial::exchange
