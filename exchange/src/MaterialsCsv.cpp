/*
 * Turns the materials of one type into CSV text and back. Both directions take their columns from
 * ColumnsOf, so the captions that writing puts in the header are the ones reading looks for, with
 * the GUID in a column of its own. Writing works either from a TypeEntry into a string or from a
 * OneTypeAtATime into a stream. Reading decodes the bytes, splits them into rows, gives each
 * header cell a meaning and then makes one MaterialEntry of each row that is not empty. It stops
 * at the first fault, with a Refusal that names the row or cell where it can.
 */
#include "kesmaterial/exchange/MaterialsCsv.h"

#include <unordered_map>

#include "CsvRowWriting.h"
#include "CsvText.h"
#include "Refused.h"
#include "Shown.h"
#include "SpreadsheetNumber.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/MaterialValueCheck.h"
#include "kesmaterial/exchange/CsvTable.h"

namespace kesmaterial::exchange {

// Written as the last caption; a file that is read may have it in any column, or leave it out, and
// then the materials have an empty GUID.
const char* const kGuidCaption = "GUID";

namespace {

// The type's properties that a file can name: the first of each name.
struct Column {
    // Values of a TypeEntry are matched by this name, while the header of a file shows strCaption.
    CString strProp;
    CString strCaption;
    CMaterialTypeProp* pProp;  // the type's first of that name
};

// Keeps the type's order, which sets the order of the columns: properties named A, B, A give two
// columns, A and B, and the second A gets none.
std::vector<Column> ColumnsOf(CMaterialTypeItem& type) {
    std::vector<Column> columns;
    for (int i = 0; i < type.GetCountProp(); ++i) {
        CMaterialTypeProp* pProp = type.GetItemProp(i);
        bool bSeen = false;
        for (const Column& column : columns)
            bSeen = bSeen || column.strProp == pProp->GetPropName();
        if (!bSeen)
            columns.push_back(
                {pProp->GetPropName(), MaterialValueCheck::RowCaption(*pProp), pProp});
    }
    return columns;
}

// Takes indexes from zero and counts from one in the text: Cell(0, 2) is "row 1, column 3", and
// row 1 is the header.
std::string Cell(std::size_t row, std::size_t column) {
    return "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1);
}

// Also true of a row without fields. A field that holds a space is not empty.
bool AllEmpty(const CsvRow& row) {
    for (const std::string& field : row) {
        if (!field.empty()) return false;
    }
    return true;
}

// The GUID comes last, so each row written under this header needs columns.size() + 1 fields.
CsvRow HeaderOf(const std::vector<Column>& columns) {
    CsvRow header;
    for (const Column& column : columns) header.push_back(column.strCaption.ToUtf8());
    header.emplace_back(kGuidCaption);
    return header;
}

}  // namespace

std::string WriteMaterialsCsv(CMaterialTypeItem& type, const TypeEntry& entry) {
    const std::vector<Column> columns = ColumnsOf(type);
    std::vector<CsvRow> rows;
    rows.push_back(HeaderOf(columns));
    for (const MaterialEntry& material : entry.materials) {
        // Sized for all columns at once, so a property the material has no value for leaves an
        // empty cell and the later cells stay under their captions.
        CsvRow row(columns.size() + 1);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            for (const MaterialValue& value : material.values) {
                if (value.strProp == columns[c].strProp) {
                    row[c] = value.strValue.ToUtf8();
                    // Where an entry names a property twice, the first value is the one written.
                    break;
                }
            }
        }
        row.back() = material.strGuid.ToUtf8();
        rows.push_back(std::move(row));
    }
    return WriteCsv(rows);
}

bool WriteMaterialsCsv(OneTypeAtATime& types, int position, std::ostream& out) {
    CMaterialTypeItem* pType = types.At(position);
    // Nothing has been written yet when this returns false.
    if (pType == nullptr) return false;
    const std::vector<Column> columns = ColumnsOf(*pType);
    std::string text(kCsvByteOrderMark);
    AppendCsvRow(text, HeaderOf(columns));
    // Rows go out in pieces of about this size: the file is never whole in memory.
    constexpr std::size_t kPiece = 64 * 1024;
    // One row serves all materials; each turn assigns every cell, so nothing is left over from the
    // material before.
    CsvRow row(columns.size() + 1);
    // Testing the stream ends the loop after a failed write. The return value says only that the
    // type was there, so the state of the stream has to be asked separately.
    for (int i = 0; i < pType->GetCountUser() && out; ++i) {
        CMaterialLibItem& item = *pType->GetItemUser(i);
        for (std::size_t c = 0; c < columns.size(); ++c)
            row[c] = OneTypeAtATime::ValueOf(item, *columns[c].pProp).ToUtf8();
        row.back() = item.GetGUID().ToUtf8();
        AppendCsvRow(text, row);
        // Tested after a whole row was added, so a piece ends at a row's end and may exceed 65536
        // bytes by part of a row.
        if (text.size() >= kPiece) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    }
    // Writes what is left under the limit; for a type without materials that is the mark and the
    // header.
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return true;
}

bool ReadMaterialsCsv(std::string_view bytes, CMaterialTypeItem& type, TypeEntry& entry,
                      std::string& error, std::string* pEncoding) {
    Refusal refusal;
    const bool bRead = ReadMaterialsCsv(bytes, type, entry, refusal, pEncoding);
    // The caller's text changes only on a failure.
    if (!bRead) error = refusal.strLine;
    return bRead;
}

bool ReadMaterialsCsv(std::string_view bytes, CMaterialTypeItem& type, TypeEntry& entry,
                      Refusal& refusal, std::string* pEncoding) {
    using Kind = Refusal::Kind;
    using detail::Refused;
    // Starts from an empty entry. After a later refusal it still holds the rows read before the
    // fault, so the result must be checked before the entry is used.
    entry = TypeEntry();
    entry.strTypeName = type.GetTypeName();
    detail::CsvText decoded;
    std::string error;
    if (!detail::DecodeCsvText(bytes, decoded, error)) {
        // Stands as the answer if the search below finds no single cell to blame.
        refusal = Refused(Kind::UnknownEncoding, "", {}, error);
        // Name the first cell that is not UTF-8, where the rows can still be told apart.
        std::vector<CsvRow> raw;
        std::string ignored;
        // Splits the undecoded bytes only to find a place for the message; its own error is of no
        // interest here.
        if (ReadCsv(bytes, raw, ignored)) {
            for (std::size_t r = 0; r < raw.size(); ++r) {
                for (std::size_t c = 0; c < raw[r].size(); ++c) {
                    CString cell;
                    if (CString::TryFromUtf8(raw[r][c], cell)) continue;
                    refusal = Refused(Kind::UnknownEncoding, Cell(r, c), {},
                                      "the text is not valid UTF-8, and " + error);
                    return false;
                }
            }
        }
        return false;
    }
    // Set as soon as decoding succeeds, so the caller learns the encoding even if the rows are
    // refused later.
    if (pEncoding != nullptr) *pEncoding = decoded.encoding;
    std::vector<CsvRow> rows;
    char separator = ',';
    if (!ReadCsv(decoded.utf8, rows, refusal, &separator)) return false;
    // Any separator other than a comma is taken as a sign of decimal commas, and PlainNumber is
    // told so: with semicolons between the fields, 1,5 can be one number.
    const bool bDecimalComma = separator != ',';
    if (rows.empty()) {
        refusal =
            Refused(Kind::NoHeader, "row 1", {detail::Shown(type.GetTypeName()), kGuidCaption},
                    "no header (expected the captions of " + detail::Shown(type.GetTypeName()) +
                        " and a " + kGuidCaption + " column)");
        return false;
    }

    // What each column of the header is: a property (its index in `columns`), or the GUID.
    const std::vector<Column> columns = ColumnsOf(type);
    constexpr int kGuidColumn = -1;
    // Runs parallel to the header: meaning[c] is an index into columns, or -1 for the GUID.
    std::vector<int> meaning;
    std::unordered_map<std::string, std::size_t> seen;
    const CsvRow& header = rows.front();
    for (std::size_t c = 0; c < header.size(); ++c) {
        CString caption;
        if (!CString::TryFromUtf8(header[c], caption)) {
            refusal = Refused(Kind::NotUtf8, Cell(0, c), {}, "the caption is not valid UTF-8");
            return false;
        }
        // emplace keeps the first column of a repeated caption. With the same caption in columns 1
        // and 4, at->second is 0, and the refusal at "row 1, column 4" says it is also column 1.
        if (const auto [at, bNew] = seen.emplace(header[c], c); !bNew) {
            refusal = Refused(Kind::CaptionTwice, Cell(0, c),
                              {detail::Shown(header[c]), std::to_string(at->second + 1)},
                              "caption '" + detail::Shown(header[c]) + "' is also column " +
                                  std::to_string(at->second + 1));
            return false;
        }
        if (header[c] == kGuidCaption) {
            meaning.push_back(kGuidColumn);
            continue;
        }
        // Any negative number means not found yet; the loop ends at the first caption that
        // matches.
        int found = -2;
        for (std::size_t k = 0; k < columns.size() && found < 0; ++k) {
            if (columns[k].strCaption == caption) found = static_cast<int>(k);
        }
        if (found < 0) {
            refusal = Refused(Kind::UnknownCaption, Cell(0, c),
                              {detail::Shown(type.GetTypeName()), detail::Shown(header[c])},
                              "material type " + detail::Quoted(type.GetTypeName()) +
                                  " has no property captioned '" + detail::Shown(header[c]) + "'");
            return false;
        }
        meaning.push_back(found);
    }

    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        // Comes before the count of fields, so blank lines are passed over whatever their length.
        if (AllEmpty(row)) continue;
        // The loop below uses c for the row, the header and meaning alike, so the lengths must be
        // equal.
        if (row.size() != header.size()) {
            refusal = Refused(Kind::FieldCount, "row " + std::to_string(r + 1),
                              {std::to_string(row.size()), std::to_string(header.size())},
                              std::to_string(row.size()) + " fields, where the header has " +
                                  std::to_string(header.size()));
            return false;
        }
        MaterialEntry material;
        material.place = "row " + std::to_string(r + 1);
        for (std::size_t c = 0; c < row.size(); ++c) {
            CString text;
            if (!CString::TryFromUtf8(row[c], text)) {
                refusal = Refused(Kind::NotUtf8, Cell(r, c), {}, "the text is not valid UTF-8");
                return false;
            }
            if (meaning[c] == kGuidColumn) {
                material.strGuid = std::move(text);
                material.guidPlace = Cell(r, c) + " (" + kGuidCaption + ")";
                continue;
            }
            const Column& column = columns[static_cast<std::size_t>(meaning[c])];
            // Only numeric columns are converted; 1,5 in any other column stays as it is written.
            if (MaterialValueCheck::KindOfCaption(column.strCaption) ==
                MaterialValueCheck::RowKind::Numeric)
                text = detail::PlainNumber(text, bDecimalComma);
            // An empty cell still adds a value for its property. Only a property without a column
            // in the header gets none.
            material.values.push_back({column.strProp, std::move(text),
                                       Cell(r, c) + " (" + detail::Shown(header[c]) + ")"});
        }
        entry.materials.push_back(std::move(material));
    }
    return true;
}

}  // namespace kesmaterial::exchange
