/*
 * Keeps a material store in one schema of a PostgreSQL database. Open or Create comes first;
 * ReadAll then fills a StoreContent and remembers the version of every record and two counters
 * from the meta table. Write hands a ChangeSet to a PgWriter inside one transaction and takes over
 * the new versions after COMMIT. An ordinary save changes a known record only while its version is
 * still the remembered one; a replacement of the whole content is guarded by the counters instead.
 * The helpers throw PgError, which the backend's calls turn into a status and a message.
 */
#include "PostgresBackend.h"

#include <libpq-fe.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "ValueCodec.h"
#include "kesdpm/StoreLocation.h"

namespace kesdpm {
namespace {

// The same identity the store file carries: 'KESD', and the format of the tables.
constexpr long long kApplicationId = 0x4B455344;
// CreateTables writes this number into the meta table and Open compares it: a higher one found
// there is refused as newer, a lower or absent one as an incomplete store.
constexpr long long kFormatVersion = 1;
constexpr const char* kDefaultSchema = "kesmaterial";
// Seconds to wait for a server when the address names no connect_timeout.
constexpr const char* kDefaultConnectTimeout = "5";
// New object ids come from the server in ranges of this many, one range per program at a
// time, so that programs adding at once never pick the same id.
constexpr int kIdRange = 64;

// Thrown inside this file only; every backend call catches it and returns a status.
struct PgError {
    KES::ErrorStatus status;
    std::string message;
};

[[noreturn]] void Throw(KES::ErrorStatus status, std::string message) {
    throw PgError{status, std::move(message)};
}

[[noreturn]] void Conflict(const std::string& what) {
    Throw(KES::eConflict, what + "; nothing was saved (reopen the store and redo the change)");
}

// libpq's messages run over several lines ("...failed: ...\n\tIs the server running...");
// the first says what happened.
std::string FirstLine(const char* text) {
    // A null text and one that is blank after trimming both end as "unknown error".
    // "refused\r\nmore" ends as "refused": the cut falls at the line feed and the loop drops the
    // carriage return.
    std::string line = text != nullptr ? text : "";
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line.empty() ? std::string("unknown error") : line;
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Statement parameters, all as text except bytea, which goes as it is.
class Params {
public:
    Params& Add(long long value) { return Push(std::to_string(value), 0); }
    Params& Add(int value) { return Add(static_cast<long long>(value)); }
    Params& Add(std::string text) { return Push(std::move(text), 0); }
    Params& Add(const char* text) { return Push(text, 0); }
    Params& Add(const CString& text) { return Push(text.ToUtf8(), 0); }
    // A null still takes its place in all three lists, with an empty string as filler, so that the
    // nth entry of each belongs to parameter $n. m_null alone tells it from an empty text.
    Params& AddNull() {
        m_values.emplace_back();
        m_null.push_back(true);
        m_formats.push_back(0);
        return *this;
    }
    // The bytes may hold zeros, so they travel in format 1 (binary), where libpq goes by the
    // length. For text parameters, format 0, it reads up to the terminating zero and ignores the
    // length.
    Params& AddBytes(const std::vector<unsigned char>& bytes) {
        return Push(std::string(bytes.begin(), bytes.end()), 1);
    }

    int Count() const { return static_cast<int>(m_values.size()); }
    // Pointers are taken last, after the final Add: a growing m_values moves its strings, and a
    // short string keeps its characters inside itself, so earlier pointers would dangle. Run calls
    // this on its own copy of the parameters for the same reason.
    void Prepare() {
        m_pointers.clear();
        m_lengths.clear();
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            m_pointers.push_back(m_null[i] ? nullptr : m_values[i].c_str());
            m_lengths.push_back(static_cast<int>(m_values[i].size()));
        }
    }
    const char* const* Values() const { return m_pointers.data(); }
    const int* Lengths() const { return m_lengths.data(); }
    const int* Formats() const { return m_formats.data(); }

private:
    Params& Push(std::string value, int format) {
        m_values.push_back(std::move(value));
        m_null.push_back(false);
        m_formats.push_back(format);
        return *this;
    }

    std::vector<std::string> m_values;
    std::vector<bool> m_null;
    std::vector<int> m_formats;
    std::vector<const char*> m_pointers;
    std::vector<int> m_lengths;
};

// Sorts a failure by the server's SQLSTATE. The connection is looked at first, since a lost one
// matters more than any state. An empty state, as when libpq itself failed, counts as an input or
// output error like the states not listed.
KES::ErrorStatus StatusOfState(const std::string& state, PGconn* conn) {
    if (PQstatus(conn) != CONNECTION_OK) return KES::eIoError;
    // No right to write, or a server (or role) that only reads.
    if (state == "42501" || state == "25006") return KES::eReadOnly;
    // Another program saved first: the same name or id taken, or its transaction and ours
    // waited on each other.
    if (state == "23505" || state == "40001" || state == "40P01") return KES::eConflict;
    return KES::eIoError;
}

// Runs one statement; `binary`: the rows come in the server's binary form.
Result Run(PGconn* conn, const std::string& sql, Params params = {}, bool binary = false) {
    // The parameters came by value, so the strings these pointers refer to live until the
    // statement is done. The nullptr for the types lets the server infer each type from its place
    // in the statement.
    params.Prepare();
    Result result(PQexecParams(conn, sql.c_str(), params.Count(), nullptr, params.Values(),
                               params.Lengths(), params.Formats(), binary ? 1 : 0),
                  &PQclear);
    // libpq gives a null result when it could not even make one, for example when out of memory.
    // That counts as a failed statement, and it is why each error field below is read only if
    // there is a result.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
    if (PQstatus(conn) != CONNECTION_OK) {
        Throw(KES::eIoError,
              "lost the connection to the server (" + FirstLine(PQerrorMessage(conn)) + ")");
    }
    const char* stateField = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
    const std::string state = stateField != nullptr ? stateField : "";
    const char* primary =
        result ? PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string message = primary != nullptr ? primary : FirstLine(PQerrorMessage(conn));
    const char* constraint =
        result ? PQresultErrorField(result.get(), PG_DIAG_CONSTRAINT_NAME) : nullptr;
    const KES::ErrorStatus mapped = StatusOfState(state, conn);
    // The name clash is told apart before the general conflict, as its state 23505 also maps to
    // eConflict. The text compared must match the index serials_user_name made in kSchemaSql;
    // other unique clashes get the general wording.
    if (mapped == KES::eReadOnly) {
        message = "this role has no right to make this change (" + message + ")";
    } else if (state == "23505" && constraint != nullptr &&
               std::strcmp(constraint, "serials_user_name") == 0) {
        Conflict("another material of this type has the same name (saved by another program)");
    } else if (mapped == KES::eConflict) {
        Conflict("another program saved at the same moment (" + message + ")");
    }
    Throw(mapped, message);
}

// Runs statements without parameters, several at once (the tables of a new store).
void RunScript(PGconn* conn, const std::string& sql) {
    // PQexec takes several statements in one string, which PQexecParams does not. It returns the
    // result of the last one, or of the one that failed, after which the rest is not run; so one
    // test covers the whole script.
    const Result result(PQexec(conn, sql.c_str()), &PQclear);
    if (result && PQresultStatus(result.get()) == PGRES_COMMAND_OK) return;
    const char* primary =
        result ? PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
    Throw(StatusOfState(state != nullptr ? state : "", conn),
          primary != nullptr ? primary : FirstLine(PQerrorMessage(conn)));
}

// The server gives the row count as text; a statement without a count gives an empty text, which
// atoll reads as 0.
long long Affected(const Result& result) { return std::atoll(PQcmdTuples(result.get())); }

// ---- rows in binary form ----

std::uint32_t Be32(const char* p) {
    // Binary numbers arrive with the highest byte first. Going through unsigned char keeps a byte
    // of 0x80 or more from being extended with its sign. The bytes 00 00 01 02 give 1 * 256 + 2 =
    // 258.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
           static_cast<std::uint32_t>(b[2]) << 8 | static_cast<std::uint32_t>(b[3]);
}

int Int4(const PGresult* r, int row, int column) {
    // Needs a result that was asked for in binary form. The test also catches a null, whose length
    // is 0, so no number is made up for a missing value.
    if (PQgetlength(r, row, column) != 4)
        Throw(KES::eBadFile, "the store's tables are not ours (an integer column)");
    return static_cast<int>(Be32(PQgetvalue(r, row, column)));
}

long long Int8(const PGresult* r, int row, int column) {
    if (PQgetlength(r, row, column) != 8)
        Throw(KES::eBadFile, "the store's tables are not ours (a bigint column)");
    const char* p = PQgetvalue(r, row, column);
    // The high half is widened to 64 bits before the shift, for shifting a 32-bit value by 32 is
    // undefined. Halves of 1 and 2 give 4294967298.
    return static_cast<long long>(static_cast<std::uint64_t>(Be32(p)) << 32 | Be32(p + 4));
}

// A view into the result, not a copy: it holds until the PGresult is cleared. It goes by the
// length because a bytea value may contain zeros.
std::string_view Bytes(const PGresult* r, int row, int column) {
    return {PQgetvalue(r, row, column), static_cast<std::size_t>(PQgetlength(r, row, column))};
}

CString Text(const PGresult* r, int row, int column) {
    return CString::FromUtf8(Bytes(r, row, column));
}

// ---- the address ----

// The schema the address's options name with search_path ("-c search_path=NAME"), else ours.
std::string SchemaOf(const std::string& options) {
    std::string value;
    std::size_t at = 0;
    // Takes the setting if the token names the search path in either spelling and ignores other
    // settings. A later match overwrites an earlier one, so the last one in the options counts.
    const auto take = [&](std::string_view token) {
        for (std::string_view prefix : {"search_path=", "search-path="}) {
            if (token.substr(0, prefix.size()) == prefix)
                value = std::string(token.substr(prefix.size()));
        }
    };
    std::vector<std::string> tokens;
    while (at < options.size()) {
        const std::size_t start = options.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        std::size_t end = options.find_first_of(" \t", start);
        if (end == std::string::npos) end = options.size();
        tokens.push_back(options.substr(start, end - start));
        at = end;
    }
    // Three forms are accepted: "-c search_path=plant", "-csearch_path=plant" and
    // "--search_path=plant". A bare "-c" takes the next token with it by stepping i, so that token
    // is not looked at again.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view token = tokens[i];
        if (token == "-c" && i + 1 < tokens.size())
            take(tokens[++i]);
        else if (token.substr(0, 2) == "-c")
            take(token.substr(2));
        else if (token.substr(0, 2) == "--")
            take(token.substr(2));
    }
    if (value.empty()) return kDefaultSchema;
    // One schema: the first of a list, without its quotes.
    value = value.substr(0, value.find(','));
    while (!value.empty() && value.back() == ' ') value.pop_back();
    // The list "Plant",public has become "Plant" by now and leaves here as Plant. The plain form
    // is what pg_namespace holds; Quote adds the quotes again for SQL. A name that is just a pair
    // of quotes comes out empty, and Connect refuses it.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// Connects with the address as libpq takes it (passwords from the address, the password
// file, the service file or the environment); `schema` gets the store's schema name.
PGconn* Connect(const std::string& uri, std::string& schema) {
    // This parse opens no connection: it finds a malformed address and gives access to the options
    // field. Its error text is libpq's memory, so it is copied before it is released.
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &parseError);
    if (options == nullptr) {
        const std::string reason = parseError != nullptr ? FirstLine(parseError) : "out of memory";
        PQfreemem(parseError);
        Throw(KES::eBadFile, "not a valid server address (" + reason + ")");
    }
    std::string serverOptions;
    for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (std::strcmp(option->keyword, "options") == 0 && option->val != nullptr) {
            serverOptions = option->val;
        }
    }
    PQconninfoFree(options);
    schema = SchemaOf(serverOptions);
    // PostgreSQL cuts identifiers after 63 bytes, so a longer name would be created in one form
    // and looked up in another. The test for a leading $ covers "$user", which the server replaces
    // by the role's name and which therefore names no fixed schema.
    if (schema.empty() || schema.size() > 63 || schema.find('\0') != std::string::npos ||
        schema.front() == '$') {
        Throw(KES::eBadFile, "the address names no usable schema in its search_path option");
    }
    // The address comes after the defaults, so that its own connect_timeout wins; the
    // encoding comes after it, for every text is sent and read as UTF-8.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", "client_encoding",
                              nullptr};
    const char* values[] = {kDefaultConnectTimeout, "kesmaterial", uri.c_str(), "UTF8", nullptr};
    // The final 1 has libpq expand the dbname value as a whole address; otherwise the address
    // itself would be taken for the name of a database.
    PGconn* conn = PQconnectdbParams(keywords, values, 1);
    if (conn == nullptr) Throw(KES::eIoError, "cannot connect to the server: out of memory");
    if (PQstatus(conn) != CONNECTION_OK) {
        // A failed connection is an object too and has to be finished. Its message goes with it,
        // hence the copy first.
        const std::string reason = FirstLine(PQerrorMessage(conn));
        PQfinish(conn);
        Throw(KES::eIoError, "cannot connect to the server: " + reason);
    }
    // Notices (a table that was not there to drop, and such) are no business of the user's.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return conn;
}

// Puts the name in double quotes and doubles the quotes inside it, so that capitals and odd
// characters survive: Plant"A becomes "Plant""A". The escaping depends on the encoding of the
// connection. The caller gets a copy, and libpq's own memory is released here.
std::string Quote(PGconn* conn, const std::string& name) {
    char* quoted = PQescapeIdentifier(conn, name.c_str(), name.size());
    if (quoted == nullptr)
        Throw(KES::eBadFile,
              "the schema name cannot be used (" + FirstLine(PQerrorMessage(conn)) + ")");
    std::string text = quoted;
    PQfreemem(quoted);
    return text;
}

// Looks for the plain name, as pg_namespace stores names without quotes. It goes as a parameter
// and so needs no escaping.
bool SchemaExists(PGconn* conn, const std::string& schema) {
    return PQntuples(
               Run(conn, "SELECT 1 FROM pg_namespace WHERE nspname = $1", Params().Add(schema))
                   .get()) > 0;
}

// A name of the schema for the advisory locks the saves take (hashtext, computed by the
// server, is the same for every program).
constexpr const char* kLockSpace = "hashtext($1)";

// The tables, in the schema named by {S}.
constexpr const char* kSchemaSql = R"sql(
CREATE TABLE {S}.meta(key text PRIMARY KEY, value bigint NOT NULL);
CREATE TABLE {S}.libraries(key integer PRIMARY KEY, seq integer NOT NULL, name text NOT NULL);
CREATE TABLE {S}.dpcs(key integer PRIMARY KEY, library integer NOT NULL, seq integer NOT NULL,
                      name text NOT NULL);
CREATE TABLE {S}.dpc_includes(dpc integer NOT NULL, seq integer NOT NULL,
                              library_name text NOT NULL, PRIMARY KEY(dpc, seq));
CREATE TABLE {S}.dpds(key integer PRIMARY KEY, library integer NOT NULL, seq integer NOT NULL,
                      name text NOT NULL);
CREATE TABLE {S}.properties(id integer PRIMARY KEY, dpd integer NOT NULL, seq integer NOT NULL,
                            alias text NOT NULL, param text NOT NULL, unit text NOT NULL,
                            default_value text NOT NULL);
CREATE TABLE {S}.products(id integer PRIMARY KEY, dpd integer NOT NULL, seq integer NOT NULL);
-- version: from the versions sequence at every write of the record, so that a program
-- saving over what it read can tell whether anyone wrote the record since. user_name: the
-- name of a user material, unique within its definition.
CREATE TABLE {S}.serials(id integer PRIMARY KEY, dpd integer NOT NULL, pos bigint NOT NULL,
                         guid text NOT NULL, product integer NOT NULL, shape integer NOT NULL,
                         image integer NOT NULL, vals bytea NOT NULL, version bigint NOT NULL,
                         user_name text,
                         CONSTRAINT serials_place UNIQUE(dpd, pos));
CREATE UNIQUE INDEX serials_user_name ON {S}.serials(dpd, user_name) WHERE user_name IS NOT NULL;
CREATE TABLE {S}.units(seq integer PRIMARY KEY, unit text NOT NULL, symbol text NOT NULL);
CREATE TABLE {S}.templates(seq integer PRIMARY KEY, name text NOT NULL);
CREATE SEQUENCE {S}.versions;
CREATE SEQUENCE {S}.object_ids INCREMENT BY 64 MINVALUE 0 START WITH 0;
)sql";

std::string WithSchema(std::string sql, const std::string& quoted) {
    for (std::size_t at = sql.find("{S}"); at != std::string::npos; at = sql.find("{S}", at)) {
        sql.replace(at, 3, quoted);
        // The search goes on behind the inserted name; a schema name that itself contains {S}
        // would otherwise be replaced without end.
        at += quoted.size();
    }
    return sql;
}

void Rollback(PGconn* conn) {
    // ROLLBACK is sent only while a transaction is open or has failed. On a broken connection the
    // state is PQTRANS_UNKNOWN and nothing is sent. The outcome is ignored, as the callers already
    // have an error to report.
    const PGTransactionStatusType state = PQtransactionStatus(conn);
    if (state == PQTRANS_INTRANS || state == PQTRANS_INERROR) {
        PQclear(PQexec(conn, "ROLLBACK"));
    }
}

// The column holding the name of a user material: for each definition of the user library,
// the property whose parameter alias is "Name" (any case) in the definition of the same name
// elsewhere, else column 2, as the catalogue reads names. Definitions of other libraries
// hold no user materials and are absent.
std::unordered_map<const CKesDPMDPD*, int> NameColumns(const StoreContent* content) {
    std::unordered_map<const CKesDPMDPD*, int> columns;
    if (content == nullptr) return columns;
    const CString user(u"User");
    const CString nameParam(u"Name");
    for (const auto& library : content->Libraries()) {
        if (StoreAccess::Name(*library) != user) continue;
        for (const CKesDPMDPD* dpd : StoreAccess::Dpds(*library)) {
            // Example: a user definition Steel, and a definition Steel in another library whose
            // parameter alias "NAME" has object id 7, give column 7, the number AddName passes to
            // GetValue. With several matches the last one found wins; with none the column stays
            // 2.
            int column = 2;
            for (const auto& other : content->Libraries()) {
                if (other.get() == library.get()) continue;
                for (const CKesDPMDPD* system : StoreAccess::Dpds(*other)) {
                    if (StoreAccess::Name(*system) != StoreAccess::Name(*dpd)) continue;
                    for (const CKesDPM_DPD_Property* p : StoreAccess::Properties(*system)) {
                        if (StoreAccess::ParamAlias(*p).CompareNoCase(nameParam) == 0) {
                            column = p->GetObjectId();
                        }
                    }
                }
            }
            columns[dpd] = column;
        }
    }
    return columns;
}

// Everything one save writes, in one transaction of the server.
class PgWriter {
public:
    // Keeps references to the backend's strings and to its map of known records, so it must not
    // outlive the call of Write that made it. The name columns are worked out once here for all
    // records of the save.
    PgWriter(PGconn* conn, const std::string& quoted, const std::string& schema,
             const std::unordered_map<int, PostgresBackend::Known>& known,
             const StoreContent* content)
        : m_pConn(conn),
          m_strQuoted(quoted),
          m_strSchema(schema),
          m_known(known),
          m_names(NameColumns(content)) {}

    void CreateTables();
    void ReplaceAll(const StoreContent& content);
    void Apply(const ChangeSet& changes);

    // What the save changed of the records this program knows.
    std::unordered_map<int, PostgresBackend::Known> m_written;
    // Collected here, like m_written, and not in the backend's own map: Write takes both over
    // after COMMIT, and if the save fails they vanish with the writer.
    std::vector<int> m_gone;
    bool m_bReplaced = false;
    long long m_nEpoch = 0;  // after a replacement

private:
    std::string T(const char* table) const { return m_strQuoted + "." + table; }
    // Waits until no other transaction holds the same pair of schema hash and key, then keeps it
    // until the current transaction ends, so there is no unlock. Key 0 is used for making
    // definitions; the lists pass the key of their definition.
    void Lock(int key) {
        Run(m_pConn, std::string("SELECT pg_advisory_xact_lock(") + kLockSpace + ", $2)",
            Params().Add(m_strSchema).Add(key));
    }
    // The record's name as a user material of `dpd`, or null when it is none.
    void AddName(Params& params, const CKesDPMDPD& dpd, const CKesDPM_DPD_Serial& serial) const {
        const auto found = m_names.find(&dpd);
        if (found == m_names.end()) {
            params.AddNull();
            return;
        }
        // An empty name is stored as null. The unique index leaves nulls out, so a definition may
        // hold several unnamed materials but not two with the same name.
        const CString name = serial.GetValue(found->second);
        if (name.IsEmpty())
            params.AddNull();
        else
            params.Add(name.ToUtf8());
    }
    void PutRecord(const CKesDPMDPD& dpd, const CKesDPM_DPD_Serial& serial, long long pos);
    void CheckList(const CKesDPMDPD& dpd);

    PGconn* m_pConn;
    const std::string& m_strQuoted;
    const std::string& m_strSchema;
    const std::unordered_map<int, PostgresBackend::Known>& m_known;
    std::unordered_map<const CKesDPMDPD*, int> m_names;
    // Filled anew by EncodeValues for one record after another. AddBytes copies it, so it can be
    // reused at once.
    std::vector<unsigned char> m_values;
};

// Runs inside the transaction Write began. PostgreSQL undoes CREATE statements on a rollback too,
// so a first save that fails leaves no half-made schema. Both counters start at 0, and the end of
// the first save raises generation to 1.
void PgWriter::CreateTables() {
    Run(m_pConn, "CREATE SCHEMA " + m_strQuoted);
    RunScript(m_pConn, WithSchema(kSchemaSql, m_strQuoted));
    Run(m_pConn,
        "INSERT INTO " + T("meta") +
            "(key, value) VALUES('application_id', $1), "
            "('format', $2), ('generation', 0), ('epoch', 0)",
        Params().Add(kApplicationId).Add(kFormatVersion));
}

// Writes one record at place pos of a definition: an UPDATE if this program knows the record, else
// an INSERT. The order of the Add calls is the numbering in both statements, from $1 for the id to
// $8 for the values and $9 for the name, so a new column means changing the chain and both
// statements together.
void PgWriter::PutRecord(const CKesDPMDPD& dpd, const CKesDPM_DPD_Serial& serial, long long pos) {
    EncodeValues(serial, m_values);
    const int id = serial.GetObjectId();
    const int dpdKey = StoreAccess::Key(dpd);
    Params params;
    params.Add(id)
        .Add(dpdKey)
        .Add(pos)
        .Add(std::string(CString(StoreAccess::Guid(serial)).ToUtf8()))
        .Add(serial.GetProductId())
        .Add(serial.GetShapeId())
        .Add(serial.GetImageId())
        .AddBytes(m_values);
    AddName(params, dpd, serial);
    // ReplaceAll has deleted the rows by the time it gets here, so there even a known id has to be
    // inserted.
    const auto known = m_bReplaced ? m_known.end() : m_known.find(id);
    if (known != m_known.end()) {
        params.Add(known->second.version);
        const Result moved =
            Run(m_pConn,
                "UPDATE " + T("serials") +
                    " SET dpd = $2, pos = $3, guid = $4, product = $5, "
                    "shape = $6, image = $7, vals = $8, user_name = $9, version = nextval('" +
                    m_strQuoted + ".versions') WHERE id = $1 AND version = $10 RETURNING version",
                std::move(params), true);
        // The WHERE clause checks and writes in one step. If this program read version 41 and
        // another save has made it 45, no row matches, none comes back, and the exception makes
        // Write roll back the whole save.
        if (PQntuples(moved.get()) != 1) {
            Conflict("material " + std::to_string(id) +
                     " was changed or deleted by another program");
        }
        // The next save of this record has to match this new version, not the one it was read
        // with.
        m_written[id] = {dpdKey, Int8(moved.get(), 0, 0)};
        return;
    }
    const Result inserted =
        Run(m_pConn,
            "INSERT INTO " + T("serials") +
                "(id, dpd, pos, guid, product, shape, image, vals, "
                "user_name, version) VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, nextval('" +
                m_strQuoted + ".versions')) RETURNING version",
            std::move(params), true);
    m_written[id] = {dpdKey, Int8(inserted.get(), 0, 0)};
}

// Empties the content tables and writes them again from memory, numbering each list from 0 in its
// present order. The meta table is left standing, as it holds the store's identity and the
// counters. m_bReplaced must be set before the first PutRecord, which looks at it.
void PgWriter::ReplaceAll(const StoreContent& content) {
    m_bReplaced = true;
    for (const char* table : {"libraries", "dpcs", "dpc_includes", "dpds", "properties", "products",
                              "serials", "units", "templates"}) {
        Run(m_pConn, "DELETE FROM " + T(table));
    }
    // Collections get keys counted here across all libraries, since the key is unique in its whole
    // table; these keys serve to tie includes to their collection. Libraries and definitions keep
    // the keys they have in memory.
    int dpcKey = 0;
    int librarySeq = 0;
    for (const auto& lib : content.Libraries()) {
        const int libKey = StoreAccess::Key(*lib);
        Run(m_pConn, "INSERT INTO " + T("libraries") + "(key, seq, name) VALUES($1, $2, $3)",
            Params().Add(libKey).Add(librarySeq++).Add(StoreAccess::Name(*lib)));
        int seq = 0;
        for (const CKesDPMDPC* collection : StoreAccess::Dpcs(*lib)) {
            ++dpcKey;
            Run(m_pConn,
                "INSERT INTO " + T("dpcs") + "(key, library, seq, name) VALUES($1, $2, $3, $4)",
                Params().Add(dpcKey).Add(libKey).Add(seq++).Add(StoreAccess::Name(*collection)));
            int includeSeq = 0;
            for (const CKesDPM_DPC_Include* item : StoreAccess::Includes(*collection)) {
                Run(m_pConn,
                    "INSERT INTO " + T("dpc_includes") +
                        "(dpc, seq, library_name) VALUES($1, $2, $3)",
                    Params().Add(dpcKey).Add(includeSeq++).Add(StoreAccess::LibraryName(*item)));
            }
        }
        seq = 0;
        for (const CKesDPMDPD* definition : StoreAccess::Dpds(*lib)) {
            const int dpdKey = StoreAccess::Key(*definition);
            Run(m_pConn,
                "INSERT INTO " + T("dpds") + "(key, library, seq, name) VALUES($1, $2, $3, $4)",
                Params().Add(dpdKey).Add(libKey).Add(seq++).Add(StoreAccess::Name(*definition)));
            int itemSeq = 0;
            for (const CKesDPM_DPD_Property* p : StoreAccess::Properties(*definition)) {
                Run(m_pConn,
                    "INSERT INTO " + T("properties") +
                        "(id, dpd, seq, alias, param, unit, default_value) "
                        "VALUES($1, $2, $3, $4, $5, $6, $7)",
                    Params()
                        .Add(p->GetObjectId())
                        .Add(dpdKey)
                        .Add(itemSeq++)
                        .Add(StoreAccess::PropertyAlias(*p))
                        .Add(StoreAccess::ParamAlias(*p))
                        .Add(StoreAccess::Unit(*p))
                        .Add(StoreAccess::DefValue(*p)));
            }
            itemSeq = 0;
            for (const CKesDPM_DPD_Product* p : StoreAccess::Products(*definition)) {
                Run(m_pConn, "INSERT INTO " + T("products") + "(id, dpd, seq) VALUES($1, $2, $3)",
                    Params().Add(p->GetObjectId()).Add(dpdKey).Add(itemSeq++));
            }
            // Places start again at 0 for each definition, because the constraint serials_place
            // wants them unique per definition and not over the whole table.
            long long pos = 0;
            for (const CKesDPM_DPD_Serial* record : StoreAccess::Serials(*definition)) {
                PutRecord(*definition, *record, pos++);
            }
        }
    }
    int seq = 0;
    for (const CKesDPM_DPOUNIT_Unit* u : StoreAccess::Units(*content.UnitDPO())) {
        Run(m_pConn, "INSERT INTO " + T("units") + "(seq, unit, symbol) VALUES($1, $2, $3)",
            Params().Add(seq++).Add(StoreAccess::UnitName(*u)).Add(StoreAccess::Symbol(*u)));
    }
    seq = 0;
    for (const CString& name : StoreAccess::TemplateNames(*content.Templates())) {
        Run(m_pConn, "INSERT INTO " + T("templates") + "(seq, name) VALUES($1, $2)",
            Params().Add(seq++).Add(name));
    }
    // New ids start above every id the content holds.
    Run(m_pConn, "SELECT setval('" + m_strQuoted +
                     ".object_ids', greatest((SELECT coalesce(max(id), 0) "
                     "FROM (SELECT id FROM " +
                     T("serials") + " UNION ALL SELECT id FROM " + T("properties") +
                     " UNION ALL SELECT id FROM " + T("products") +
                     ") ids), (SELECT last_value FROM " + m_strQuoted + ".object_ids)))");
    // A higher epoch tells other programs that the rows they read are gone: Write compares it with
    // the one they remember and refuses their next save.
    const Result epoch =
        Run(m_pConn,
            "UPDATE " + T("meta") + " SET value = value + 1 WHERE key = 'epoch' RETURNING value",
            {}, true);
    m_nEpoch = Int8(epoch.get(), 0, 0);
}

// A list written again in a new order replaces the one this program read: nobody may have
// added to it or changed it since.
void PgWriter::CheckList(const CKesDPMDPD& dpd) {
    const int dpdKey = StoreAccess::Key(dpd);
    const Result rows = Run(m_pConn, "SELECT id, version FROM " + T("serials") + " WHERE dpd = $1",
                            Params().Add(dpdKey), true);
    // The list as it should look by now: what was read, corrected by what this save has already
    // written or deleted, since the query above sees the transaction's own changes too.
    std::unordered_map<int, long long> expected;
    for (const auto& [id, known] : m_known) {
        if (known.dpd == dpdKey) expected[id] = known.version;
    }
    // A record that this save has moved to another definition was read in this list but now stands
    // in the other one, so it drops out here.
    for (const auto& [id, written] : m_written) {
        if (written.dpd == dpdKey)
            expected[id] = written.version;
        else
            expected.erase(id);
    }
    for (int id : m_gone) expected.erase(id);
    // Equal counts and a match for every row mean equal sets, as an id occurs once in the table.
    // If 7 and 9 are expected and another program added 12, 3 rows against 2 is enough to refuse;
    // a record changed by others shows in its version.
    bool same = PQntuples(rows.get()) == static_cast<int>(expected.size());
    for (int row = 0; same && row < PQntuples(rows.get()); ++row) {
        const auto found = expected.find(Int4(rows.get(), row, 0));
        same = found != expected.end() && found->second == Int8(rows.get(), row, 1);
    }
    if (!same)
        Conflict("the materials of definition '" + StoreAccess::Name(dpd).ToUtf8() +
                 "' were changed by another program");
}

// Deletions come before lists and updates, since the unique index on names is checked with each
// statement: a material can then take the name of one deleted in the same save. A conflict thrown
// at any step undoes the earlier ones, as all run in the transaction Write began.
void PgWriter::Apply(const ChangeSet& changes) {
    if (changes.replaceAll != nullptr) {
        ReplaceAll(*changes.replaceAll);
        return;
    }
    if (!changes.newDefinitions.empty()) {
        // Two programs that each make the user definition of a type would make two.
        Lock(0);
        for (const NewDefinition& created : changes.newDefinitions) {
            const int libKey = StoreAccess::Key(*created.library);
            const Result existing =
                Run(m_pConn, "SELECT 1 FROM " + T("dpds") + " WHERE library = $1 AND name = $2",
                    Params().Add(libKey).Add(StoreAccess::Name(*created.dpd)));
            // Asked while the lock is held. With PostgreSQL's default isolation each statement
            // sees what was committed before it began, so a definition made by another program
            // during the wait is found.
            if (PQntuples(existing.get()) > 0) {
                Conflict("definition '" + StoreAccess::Name(*created.dpd).ToUtf8() +
                         "' was made by another program");
            }
            Run(m_pConn,
                "INSERT INTO " + T("dpds") +
                    "(key, library, seq, name) VALUES($1, $2, "
                    "(SELECT coalesce(max(seq), -1) + 1 FROM " +
                    T("dpds") + " WHERE library = $2), $3)",
                Params()
                    .Add(StoreAccess::Key(*created.dpd))
                    .Add(libKey)
                    .Add(StoreAccess::Name(*created.dpd)));
        }
    }
    // Rows in the order of their ids, so that two saves never wait on each other in a circle.
    std::vector<int> deleted = changes.deletedSerialIds;
    std::sort(deleted.begin(), deleted.end());
    for (const int id : deleted) {
        // An id that is not in m_known has no version to compare, so its row is deleted by id
        // alone. In both cases exactly one row has to go, or the save is refused.
        const auto known = m_known.find(id);
        Params params;
        params.Add(id);
        std::string sql = "DELETE FROM " + T("serials") + " WHERE id = $1";
        if (known != m_known.end()) {
            params.Add(known->second.version);
            sql += " AND version = $2";
        }
        if (Affected(Run(m_pConn, sql, std::move(params))) != 1) {
            Conflict("material " + std::to_string(id) +
                     " was changed or deleted by another program");
        }
        m_gone.push_back(id);
    }
    // Sorted by definition key, so that two saves take their advisory locks in the same order;
    // with 3 and 5 to lock, both begin at 3 and one simply waits.
    std::vector<const ListChange*> lists;
    for (const ListChange& list : changes.lists) lists.push_back(&list);
    std::sort(lists.begin(), lists.end(), [](const ListChange* a, const ListChange* b) {
        return StoreAccess::Key(*a->dpd) < StoreAccess::Key(*b->dpd);
    });
    for (const ListChange* list : lists) {
        const int dpdKey = StoreAccess::Key(*list->dpd);
        // Appends to one definition wait for each other instead of taking one place twice.
        Lock(dpdKey);
        // Done under the lock, so no append by another program can slip in between this comparison
        // and the writing below.
        if (list->rewrite) CheckList(*list->dpd);
        const Result last =
            Run(m_pConn, "SELECT coalesce(max(pos), -1) FROM " + T("serials") + " WHERE dpd = $1",
                Params().Add(dpdKey), true);
        // Even a rewritten list goes behind the highest place in use: records at 0, 1 and 2 move
        // to 3, 4 and 5, where counting from 0 would meet places still taken and break
        // serials_place. The gap does no harm, for ReadAll uses pos just for sorting. An empty
        // list gives -1 + 1 = 0.
        long long pos = Int8(last.get(), 0, 0) + 1;
        for (const CKesDPM_DPD_Serial* record : list->records)
            PutRecord(*list->dpd, *record, pos++);
    }
    std::vector<const CKesDPM_DPD_Serial*> updated = changes.updatedSerials;
    std::sort(updated.begin(), updated.end(),
              [](const auto* a, const auto* b) { return a->GetObjectId() < b->GetObjectId(); });
    for (const CKesDPM_DPD_Serial* record : updated) {
        const CKesDPMDPD* dpd = StoreAccess::Owner(*record);
        const auto known = m_known.find(record->GetObjectId());
        // An update needs the record's definition and its remembered version; a record that lacks
        // either is refused and not inserted anew.
        if (dpd == nullptr || known == m_known.end()) {
            Conflict("material " + std::to_string(record->GetObjectId()) +
                     " is not in the store any more");
        }
        EncodeValues(*record, m_values);
        Params params;
        params.Add(record->GetObjectId())
            .Add(known->second.version)
            .Add(CString(StoreAccess::Guid(*record)).ToUtf8())
            .Add(record->GetProductId())
            .Add(record->GetShapeId())
            .Add(record->GetImageId())
            .AddBytes(m_values);
        AddName(params, *dpd, *record);
        // Unlike PutRecord this leaves dpd and pos alone, as the record keeps its place. The
        // numbering differs too: $2 is the remembered version and $8 the name.
        const Result changed =
            Run(m_pConn,
                "UPDATE " + T("serials") +
                    " SET guid = $3, product = $4, shape = $5, "
                    "image = $6, vals = $7, user_name = $8, version = nextval('" +
                    m_strQuoted + ".versions') WHERE id = $1 AND version = $2 RETURNING version",
                std::move(params), true);
        if (PQntuples(changed.get()) != 1) {
            Conflict("material " + std::to_string(record->GetObjectId()) +
                     " was changed or deleted by another program");
        }
        m_written[record->GetObjectId()] = {known->second.dpd, Int8(changed.get(), 0, 0)};
    }
}

}  // namespace

// ---- PostgresBackend ----

PostgresBackend::PostgresBackend(std::string shown, pg_conn* connection, std::string schema)
    : m_strShown(std::move(shown)), m_pConn(connection), m_strSchema(std::move(schema)) {}

// The connection belongs to this object from its constructor on, so the early returns and
// exceptions that follow in Open and Create close it here.
PostgresBackend::~PostgresBackend() { PQfinish(m_pConn); }

std::string PostgresBackend::Table(const char* table) const { return m_strQuoted + "." + table; }

// Connects and then tells the cases apart one by one: no schema, a schema without a meta table, a
// meta table of something else, a newer format, an incomplete store. The backend goes to out after
// the last test, so on failure out stays null. Records are not read here; that is left to ReadAll.
KES::ErrorStatus PostgresBackend::Open(const std::string& uri,
                                       std::unique_ptr<PostgresBackend>& out, std::string& error) {
    const std::string shown = ShownLocation(uri);
    out.reset();
    try {
        std::string schema;
        PGconn* conn = Connect(uri, schema);
        std::unique_ptr<PostgresBackend> backend(new PostgresBackend(shown, conn, schema));
        // Set before the first call of Table, which builds on it. The plain name stays in
        // m_strSchema, where the lock keys are made from it.
        backend->m_strQuoted = Quote(conn, schema);
        if (!SchemaExists(conn, schema)) {
            error =
                "no store at '" + shown + "' yet (the database has no schema \"" + schema + "\")";
            return KES::eNotFound;
        }
        const std::string notOurs =
            "'" + shown + "' is not a KesMaterial store (schema \"" + schema + "\" ";
        // to_regclass answers null for a table that does not exist, where selecting from it would
        // fail with a server error and hide the real reason.
        const Result meta =
            Run(conn, "SELECT to_regclass($1)", Params().Add(backend->Table("meta")));
        if (PQgetisnull(meta.get(), 0, 0) != 0) {
            error = notOurs + "belongs to another program)";
            return KES::eBadFile;
        }
        const Result rows = Run(conn, "SELECT key, value::text FROM " + backend->Table("meta"));
        std::unordered_map<std::string, long long> values;
        for (int row = 0; row < PQntuples(rows.get()); ++row) {
            values[PQgetvalue(rows.get(), row, 0)] = std::atoll(PQgetvalue(rows.get(), row, 1));
        }
        // A missing key is made with the value 0 by operator[], which differs from the identity,
        // so a meta table without that row ends here too.
        if (values["application_id"] != kApplicationId) {
            error = notOurs + "belongs to another program)";
            return KES::eBadFile;
        }
        const long long format = values["format"];
        if (format > kFormatVersion) {
            error = "'" + shown + "' was written by a newer version of KesMaterial (store format " +
                    std::to_string(format) + "; this program reads format " +
                    std::to_string(kFormatVersion) + ")";
            return KES::eBadFile;
        }
        // A missing format has been read as 0 and so falls below 1. For generation the key itself
        // is asked for, because 0 is a valid value there and would look the same as a missing row.
        if (format < kFormatVersion || values.count("generation") == 0) {
            error = "'" + shown + "' is not a complete KesMaterial store";
            return KES::eBadFile;
        }
        out = std::move(backend);
    } catch (const PgError& e) {
        error = "cannot open store '" + shown + "': " + e.message;
        return e.status;
    }
    return KES::eOk;
}

// Changes nothing in the database: it checks that the schema name is free and sets m_bCreating.
// The first Write then makes the schema, the tables and the content in one transaction, so other
// programs see the store with its first save or not at all.
KES::ErrorStatus PostgresBackend::Create(const std::string& uri,
                                         std::unique_ptr<PostgresBackend>& out,
                                         std::string& error) {
    const std::string shown = ShownLocation(uri);
    out.reset();
    try {
        std::string schema;
        PGconn* conn = Connect(uri, schema);
        std::unique_ptr<PostgresBackend> backend(new PostgresBackend(shown, conn, schema));
        backend->m_strQuoted = Quote(conn, schema);
        if (SchemaExists(conn, schema)) {
            error = "cannot create store '" + shown + "': the database has a schema \"" + schema +
                    "\" already";
            return KES::eExists;
        }
        backend->m_bCreating = true;
        out = std::move(backend);
    } catch (const PgError& e) {
        error = "cannot create store '" + shown + "': " + e.message;
        return e.status;
    }
    return KES::eOk;
}

void PostgresBackend::AttachContent(StoreContent& content) {
    // The content may outlive the backend, so its id source holds a weak pointer to a small shared
    // box with this inside. Once the backend is gone, so is the box; lock then gives null and the
    // source answers false instead of reaching into a dead object. The box is made once and serves
    // later contents too.
    if (!m_pSelf) m_pSelf = std::make_shared<PostgresBackend*>(this);
    content.SetIdSource([self = std::weak_ptr<PostgresBackend*>(m_pSelf)](int& first, int& count) {
        const auto backend = self.lock();
        return backend != nullptr && (*backend)->TakeIds(first, count);
    });
}

bool PostgresBackend::TakeIds(int& first, int& count) {
    // While the store is still to be made there is no sequence to ask.
    if (m_bCreating || PQstatus(m_pConn) != CONNECTION_OK) return false;
    // Inside a save's transaction the sequence still answers: its values are never given twice.
    try {
        const Result next =
            Run(m_pConn, "SELECT nextval('" + m_strQuoted + ".object_ids')", {}, true);
        const long long last = Int8(next.get(), 0, 0);
        // nextval gives the last id of a range: 1064 stands for 1001 to 1064, as 1064 - 64 + 1 =
        // 1001. A value below 64 would start the range below 1, and one above INT_MAX does not fit
        // an id. kIdRange has to equal the INCREMENT BY in kSchemaSql: a larger one would make
        // ranges overlap, a smaller one would waste ids.
        if (last < kIdRange || last > INT_MAX) return false;
        first = static_cast<int>(last - kIdRange + 1);
        count = kIdRange;
        return true;
    } catch (const PgError&) {
        return false;
    }
}

KES::ErrorStatus PostgresBackend::ReadAll(StoreContent& content, std::string& error) {
    try {
        // Gives all the queries below one snapshot. A save that commits between two of them is
        // seen by neither, so the counters, the lists and the versions fit together.
        Run(m_pConn, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        const Result counters = Run(m_pConn,
                                    "SELECT key, value FROM " + Table("meta") +
                                        " WHERE key IN ('epoch', 'generation') ORDER BY key",
                                    {}, true);
        if (PQntuples(counters.get()) != 2) Throw(KES::eBadFile, "the store has no save counter");
        // Sorted by key, epoch is row 0 and generation is row 1; the count tested above makes both
        // rows certain to be there.
        const long long readEpoch = Int8(counters.get(), 0, 1);
        const long long readGeneration = Int8(counters.get(), 1, 1);

        const auto rows = [&](const std::string& sql) { return Run(m_pConn, sql, {}, true); };
        // The tables are read from the outside in, and each map turns the keys of one into the
        // objects its dependants need. A key that is not found means the tables disagree, and the
        // read ends with eBadFile.
        std::unordered_map<int, CKesDPMLibraryManager*> libraries;
        {
            const Result r = rows("SELECT key, name FROM " + Table("libraries") + " ORDER BY seq");
            for (int i = 0; i < PQntuples(r.get()); ++i) {
                const int key = Int4(r.get(), i, 0);
                libraries[key] = content.AddLibrary(Text(r.get(), i, 1), key);
            }
        }
        const auto library = [&](const PGresult* r, int row, int column) {
            const auto found = libraries.find(Int4(r, row, column));
            if (found == libraries.end())
                Throw(KES::eBadFile, "an entry names a library that is missing");
            return found->second;
        };
        std::unordered_map<int, CKesDPMDPC*> dpcs;
        {
            const Result r =
                rows("SELECT key, library, name FROM " + Table("dpcs") + " ORDER BY library, seq");
            for (int i = 0; i < PQntuples(r.get()); ++i) {
                dpcs[Int4(r.get(), i, 0)] =
                    content.AddDPC(*library(r.get(), i, 1), Text(r.get(), i, 2));
            }
        }
        {
            const Result r = rows("SELECT dpc, library_name FROM " + Table("dpc_includes") +
                                  " ORDER BY dpc, seq");
            for (int i = 0; i < PQntuples(r.get()); ++i) {
                const auto found = dpcs.find(Int4(r.get(), i, 0));
                if (found == dpcs.end())
                    Throw(KES::eBadFile, "an include belongs to no collection");
                content.AddInclude(*found->second, Text(r.get(), i, 1));
            }
        }
        std::unordered_map<int, CKesDPMDPD*> dpds;
        {
            const Result r =
                rows("SELECT key, library, name FROM " + Table("dpds") + " ORDER BY library, seq");
            for (int i = 0; i < PQntuples(r.get()); ++i) {
                const int key = Int4(r.get(), i, 0);
                CKesDPMDPD* dpd = content.AddDPD(*library(r.get(), i, 1), Text(r.get(), i, 2), key);
                StoreAccess::Saved(*dpd) = true;
                dpds[key] = dpd;
            }
        }
        const auto definition = [&](const PGresult* r, int row, int column) {
            const auto found = dpds.find(Int4(r, row, column));
            if (found == dpds.end()) Throw(KES::eBadFile, "an entry belongs to no definition");
            return found->second;
        };
        {
            const Result r = rows("SELECT id, dpd, alias, param, unit, default_value FROM " +
                                  Table("properties") + " ORDER BY dpd, seq");
            for (int i = 0; i < PQntuples(r.get()); ++i) {
                content.AddProperty(*definition(r.get(), i, 1), Int4(r.get(), i, 0),
                                    Text(r.get(), i, 2), Text(r.get(), i, 3), Text(r.get(), i, 4),
                                    Text(r.get(), i, 5));
            }
        }
        {
            const Result r =
                rows("SELECT id, dpd FROM " + Table("products") + " ORDER BY dpd, seq");
            for (int i = 0; i < PQntuples(r.get()); ++i) {
                content.AddProduct(*definition(r.get(), i, 1), Int4(r.get(), i, 0));
            }
        }
        // Gathered apart and moved into m_known after the COMMIT, so that a read that fails
        // halfway leaves the versions and counters of the one before.
        std::unordered_map<int, Known> known;
        {
            const Result r =
                rows("SELECT id, dpd, guid, product, shape, image, vals, version FROM " +
                     Table("serials") + " ORDER BY dpd, pos");
            const int count = PQntuples(r.get());
            content.ReserveSerials(static_cast<std::size_t>(count));
            known.reserve(static_cast<std::size_t>(count));
            std::u16string guid;
            for (int i = 0; i < count; ++i) {
                const int id = Int4(r.get(), i, 0);
                CKesDPMDPD* dpd = definition(r.get(), i, 1);
                CKesDPM_DPD_Serial* serial = content.MakeSerial(id);
                StoreAccess::SetIds(*serial, Int4(r.get(), i, 3), Int4(r.get(), i, 4),
                                    Int4(r.get(), i, 5));
                const std::string_view guidBytes = Bytes(r.get(), i, 2);
                guid.assign(guidBytes.begin(), guidBytes.end());  // GUIDs are ASCII
                const std::string_view vals = Bytes(r.get(), i, 6);
                if (!DecodeValues(reinterpret_cast<const unsigned char*>(vals.data()), vals.size(),
                                  guid, *serial)) {
                    Throw(KES::eBadFile,
                          "the values of record " + std::to_string(id) + " are unreadable");
                }
                // The rows come sorted by dpd and pos, so pushing back keeps the stored order, and
                // both lists start out equal.
                StoreAccess::Serials(*dpd).push_back(serial);
                StoreAccess::SavedSerials(*dpd).push_back(serial);
                StoreAccess::SetOwner(*serial, *dpd);
                known[id] = {StoreAccess::Key(*dpd), Int8(r.get(), i, 7)};
            }
        }
        {
            const Result r = rows("SELECT unit, symbol FROM " + Table("units") + " ORDER BY seq");
            for (int i = 0; i < PQntuples(r.get()); ++i)
                content.AddUnit(Text(r.get(), i, 0), Text(r.get(), i, 1));
        }
        {
            const Result r = rows("SELECT name FROM " + Table("templates") + " ORDER BY seq");
            for (int i = 0; i < PQntuples(r.get()); ++i) content.AddTemplate(Text(r.get(), i, 0));
        }
        Run(m_pConn, "COMMIT");
        m_nGeneration = readGeneration;
        m_nEpoch = readEpoch;
        m_known = std::move(known);
    } catch (const PgError& e) {
        Rollback(m_pConn);
        error = "cannot read store '" + m_strShown + "': " + e.message;
        // Other states, such as a conflict, say nothing useful about a read and become eIoError.
        return e.status == KES::eBadFile || e.status == KES::eReadOnly ? e.status : KES::eIoError;
    }
    return KES::eOk;
}

// Checks the counters, lets PgWriter apply the changes, raises generation and commits, all in one
// transaction; then it brings m_known and the remembered counters up to date. A PgError on the way
// leaves them as they were, so they still match what this program last read or saved.
KES::ErrorStatus PostgresBackend::Write(const ChangeSet& changes, SaveStats& stats,
                                        std::string& error) {
    const std::string failed = "cannot save store '" + m_strShown + "': ";
    try {
        if (PQstatus(m_pConn) != CONNECTION_OK) {
            // The server went away since the last call: one new try to reach it.
            PQreset(m_pConn);
            if (PQstatus(m_pConn) != CONNECTION_OK) {
                Throw(KES::eIoError,
                      "cannot connect to the server: " + FirstLine(PQerrorMessage(m_pConn)));
            }
        }
        // The name columns depend on the definitions, so the writer gets the content the save is
        // about: the replacement if there is one, else the current content.
        PgWriter writer(m_pConn, m_strQuoted, m_strSchema, m_known,
                        changes.replaceAll != nullptr ? changes.replaceAll : changes.content);
        Run(m_pConn, "BEGIN");
        if (m_bCreating) {
            writer.CreateTables();
        } else {
            // A load (a whole new content) replaces what this program read and nothing else:
            // any save since refuses it. Other saves only refuse to follow a load; they lock
            // nothing but the epoch, shared, so that they wait for a load and not each other.
            const bool whole = changes.replaceAll != nullptr;
            // Both lock the epoch before the save counter, so that neither waits for the other
            // in a circle.
            const Result meta =
                Run(m_pConn,
                    "SELECT value FROM " + Table("meta") +
                        (whole ? " WHERE key IN ('epoch', 'generation') ORDER BY key FOR UPDATE"
                               : " WHERE key = 'epoch' FOR SHARE"),
                    {}, true);
            if (PQntuples(meta.get()) != (whole ? 2 : 1))
                Throw(KES::eBadFile, "the store has no save counter");
            // Example: this program read generation 7 and epoch 2, then another changed one
            // material and made the generation 8. A load is refused, for it would wipe out that
            // change. An ordinary save goes on, as the epoch is still 2, and the record versions
            // settle whether the two collide.
            if (Int8(meta.get(), whole ? 1 : 0, 0) != (whole ? m_nGeneration : m_nEpoch)) {
                Conflict(whole
                             ? "the store was changed by another program since it was read"
                             : "the whole store was replaced by another program since it was read");
            }
        }
        writer.Apply(changes);
        // Raised after all other changes, so that ordinary saves running side by side hold this
        // one row just from here to the COMMIT. The value is taken from the server, as others may
        // have saved meanwhile.
        const Result bumped =
            Run(m_pConn,
                "UPDATE " + Table("meta") +
                    " SET value = value + 1 WHERE key = 'generation' RETURNING value",
                {}, true);
        const long long generation = Int8(bumped.get(), 0, 0);
        Run(m_pConn, "COMMIT");
        // From here the save is in the store.
        if (writer.m_bReplaced) {
            // The old rows were all deleted, so their versions are of no use; m_written holds
            // those of the new content.
            m_known.clear();
            m_nEpoch = writer.m_nEpoch;
        }
        for (int id : writer.m_gone) m_known.erase(id);
        for (const auto& [id, written] : writer.m_written) m_known[id] = written;
        // Saves of others between the read and this one stay unseen: a later load must
        // refuse, for it would drop them.
        m_nGeneration = writer.m_bReplaced || generation == m_nGeneration + 1 ? generation : -1;
        // Cleared after the COMMIT and no earlier: when a first save fails and is rolled back, the
        // next one has to make the tables again.
        m_bCreating = false;
        stats = CountChanges(changes);
    } catch (const PgError& e) {
        // Asked before Rollback, whose own command could change the transaction state. If the
        // connection breaks during COMMIT, the server's answer may be lost although the save took
        // place, and the message has to leave that open.
        const bool unknown =
            PQtransactionStatus(m_pConn) == PQTRANS_UNKNOWN || PQstatus(m_pConn) != CONNECTION_OK;
        Rollback(m_pConn);
        error = failed + e.message;
        if (unknown && e.status == KES::eIoError) {
            error += " (the server may or may not have taken the save: reopen the store to see)";
        }
        // Create found the schema name free, so its being taken now means another program was
        // faster. eExists lets the caller tell this from a failed save.
        if (m_bCreating && e.message.find("already exists") != std::string::npos) {
            error = "another program made a store at '" + m_strShown + "' meanwhile";
            return KES::eExists;
        }
        return e.status == KES::eBadFile ? KES::eIoError : e.status;
    }
    return KES::eOk;
}

}  // namespace kesdpm
