/*
 * Turns CSV bytes into rows of fields and rows back into CSV, with libcsv doing the parsing and
 * the quoting. A read drops a UTF-8 mark, picks the separator from the first line, then lets
 * libcsv call OnField for each field and OnRowEnd for each row; the two share a Collector that
 * builds up one row and hands it to the caller's vector. Writing goes through AppendCsvRow, with
 * commas and CRLF whatever separator a read found.
 */
#include "kesmaterial/exchange/CsvTable.h"

#include <csv.h>

#include "CsvRowWriting.h"
#include "Refused.h"

namespace kesmaterial::exchange {
namespace {

// The first comma, semicolon or tab outside quotes before the first line end outside quotes.
unsigned char SeparatorOf(std::string_view bytes) {
    bool bQuoted = false;
    for (const char c : bytes) {
        // A doubled quote flips this twice and so changes nothing. A first line of "a;b",c gives
        // the comma, as the semicolon is passed while quoted.
        if (c == '"')
            bQuoted = !bQuoted;
        else if (!bQuoted && (c == ',' || c == ';' || c == '\t'))
            return static_cast<unsigned char>(c);
        else if (!bQuoted && (c == '\n' || c == '\r'))
            break;
    }
    return CSV_COMMA;
}

// Every byte of a field is data: a spreadsheet cell keeps its blanks.
int NeverSpace(unsigned char) { return 0; }

struct Collector {
    std::vector<CsvRow>* pRows;
    CsvRow row;
};

void OnField(void* data, std::size_t size, void* user) {
    auto& collector = *static_cast<Collector*>(user);
    collector.row.emplace_back(static_cast<const char*>(data), size);
}

void OnRowEnd(int, void* user) {
    auto& collector = *static_cast<Collector*>(user);
    collector.pRows->push_back(std::move(collector.row));
    collector.row.clear();
}

// Owns the parser's buffer for the length of one read.
class Parser {
public:
    Parser() : m_bReady(csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI) == 0) {}
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    ~Parser() {
        if (m_bReady) csv_free(&m_parser);
    }
    bool Ready() const { return m_bReady; }
    csv_parser* Get() { return &m_parser; }

private:
    // Declared before m_bReady because members are initialised in this order: the other way round,
    // the braces here would wipe what csv_init had set up.
    csv_parser m_parser{};
    bool m_bReady;
};

bool NeedsQuotes(std::string_view field) {
    if (field.empty()) return false;
    if (field.front() == ' ' || field.front() == '\t' || field.back() == ' ' ||
        field.back() == '\t') {
        return true;
    }
    // The semicolon is listed though rows are joined with commas: SeparatorOf would take a bare
    // one in the first line for the separator.
    return field.find_first_of(",;\"\r\n") != std::string_view::npos;
}

}  // namespace

bool ReadCsv(std::string_view bytes, std::vector<CsvRow>& rows, std::string& error,
             char* pSeparator) {
    Refusal refusal;
    const bool bRead = ReadCsv(bytes, rows, refusal, pSeparator);
    if (!bRead) error = refusal.strLine;
    return bRead;
}

bool ReadCsv(std::string_view bytes, std::vector<CsvRow>& rows, Refusal& refusal,
             char* pSeparator) {
    rows.clear();
    if (bytes.substr(0, kCsvByteOrderMark.size()) == kCsvByteOrderMark) {
        bytes.remove_prefix(kCsvByteOrderMark.size());
    }
    Parser parser;
    if (!parser.Ready()) {
        refusal = detail::Refused(Refusal::Kind::CsvReaderFailed, "", {"cannot start"},
                                  "cannot start the CSV reader");
        return false;
    }
    const unsigned char separator = SeparatorOf(bytes);
    if (pSeparator != nullptr) *pSeparator = static_cast<char>(separator);
    csv_set_delim(parser.Get(), separator);
    csv_set_space_func(parser.Get(), NeverSpace);
    Collector collector{&rows, {}};
    const std::size_t read =
        csv_parse(parser.Get(), bytes.data(), bytes.size(), OnField, OnRowEnd, &collector);
    // csv_fini delivers a last row that has no line end and, under CSV_STRICT_FINI, fails on a
    // quote left open, so it runs only once every byte was taken.
    const bool bParsed = read == bytes.size() &&
                         csv_fini(parser.Get(), OnField, OnRowEnd, &collector) == 0 &&
                         csv_error(parser.Get()) == CSV_SUCCESS;
    if (!bParsed) {
        const int code = csv_error(parser.Get());
        // Counted from what was delivered before the fault: with two rows finished and one field
        // collected it is row 3, column 2. It has to be built before the rows are cleared.
        const Place place = "row " + std::to_string(rows.size() + 1) + ", column " +
                            std::to_string(collector.row.size() + 1);
        refusal = code == CSV_EPARSE
                      ? detail::Refused(Refusal::Kind::BrokenQuoting, place, {},
                                        "broken quoting (a quote inside a field must be doubled, "
                                        "and a quoted field must end with one)")
                      : detail::Refused(Refusal::Kind::CsvReaderFailed, place, {csv_strerror(code)},
                                        csv_strerror(code));
        rows.clear();
        return false;
    }
    return true;
}

void AppendCsvRow(std::string& out, const CsvRow& row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) out += ',';
        const std::string& field = row[i];
        if (!NeedsQuotes(field)) {
            out += field;
            continue;
        }
        // The first call, without a buffer, only measures: a"b needs 6 bytes, as "a""b". The
        // second fills the space made for it.
        const std::size_t size = csv_write(nullptr, 0, field.data(), field.size());
        const std::size_t at = out.size();
        out.resize(at + size);
        csv_write(out.data() + at, size, field.data(), field.size());
    }
    out += "\r\n";
}

std::string WriteCsv(const std::vector<CsvRow>& rows) {
    std::string out(kCsvByteOrderMark);
    for (const CsvRow& row : rows) AppendCsvRow(out, row);
    return out;
}

}  // namespace kesmaterial::exchange
