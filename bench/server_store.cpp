// The store on a PostgreSQL server, each figure beside what bounds it, measured side by side
// in one run on a throwaway server of its own (scripts/pg-server; see README.md):
//   (i) opening the store on the server and CMaterialManage::Init, against a plain libpq read
//       of the same rows (the reader's own queries in one read-only snapshot, every value
//       touched), and against the same open + Init of the store's SQLite file;
//   (j) one changed value and CMaterialManage::Save on the server in the smallest and the
//       largest store, with the rows each save wrote, against an empty transaction on a
//       connection of its own (BEGIN, COMMIT) and a transaction that writes one row;
//   (k) `kesmaterial import` of 20,000 new materials (open, Init, read the file, merge, save)
//       into the standard catalogue on the server, against the same into a store file, with
//       the time of the save (the only part that holds the store's save lock).
//
// bench_server_store [--data DIR] [--sizes 1000,100000] [--reps N] [--saves N]
//                    [--import N] [--open-only] [--smoke]
// --open-only: (i) alone, for alternated runs of two builds and for profiles.

#include <libpq-fe.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "OtherSaveLatency.h"
#include "StoreGenerator.h"
#include "kes/testing/StoreProbe.h"
#include "kes/testing/TempFolder.h"
#include "kesdpm/CKesDPMManager.h"
#include "kes/StandardCatalogue.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/exchange/MaterialsJson.h"
#include "kesmaterial/exchange/MaterialsMerge.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

// Formats seconds as milliseconds with two decimals: 0.0123 gives "12.30". The result is a
// std::string, so its c_str() stays valid until the printf call it is passed to has returned.
std::string Ms(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds * 1000);
    return text;
}

std::string Ratio(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// ---- the throwaway server ----

// The state folder of the server this run started.
kes::testing::TempFolder& ServerState() {
    // Made on the first call. StartServer makes that call before it registers StopServer with
    // atexit, and exit runs handlers and static destructors in reverse order, so StopServer still
    // finds the folder alive.
    static kes::testing::TempFolder folder;
    return folder;
}

// Runs from Die and again as the atexit handler, so it has to bear being called twice in one exit.
// It is also reached when no server was started, as when Parse rejects an argument; the IsMade
// check is there for such calls.
void StopServer() {
    if (!ServerState().IsMade()) return;
    const std::string state = ServerState().Path().string();
    // The single quotes keep a path with spaces in one shell argument.
    const std::string command =
        std::string("'") + KES_PG_SERVER_SCRIPT + "' stop '" + state + "' >/dev/null 2>&1";
    // A failed stop is only reported. Calling Die here would come back into StopServer.
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "bench_server_store: could not stop the server of %s\n",
                     state.c_str());
    // Comes after the stop command, which is given this folder to know which server to stop.
    ServerState().Remove();
}

// Ends the run from any depth with exit code 2. std::exit does not unwind the stack, so
// destructors of locals such as an open Connection do not run; the server is therefore stopped
// explicitly, after the message is out.
[[noreturn]] void Die(const std::string& message) {
    std::fprintf(stderr, "bench_server_store: %s\n", message.c_str());
    StopServer();
    std::exit(2);
}

// A file that is missing or empty gives an empty string, which StartServer takes as a failed
// start.
std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Starts the server; gives the folder of its socket.
std::string StartServer() {
    ServerState() = kes::testing::TempFolder("kes-bench-pg");
    if (!ServerState().IsMade()) Die("cannot make a state folder");
    // Registered before the start command runs, so a start that fails halfway is followed by a
    // stop too. From here on every return from main also stops the server.
    std::atexit(StopServer);
    const std::string state = ServerState().Path().string();
    const std::string command = std::string("'") + KES_PG_SERVER_SCRIPT + "' start '" + state + "'";
    // The macro is joined to the message as an adjacent literal, so it must be defined as a quoted
    // string.
    if (std::system(command.c_str()) != 0) Die("cannot start a server with " KES_PG_SERVER_SCRIPT);
    const std::string socket = ReadLine(state + "/socket");
    if (socket.empty()) Die("the server gave no socket");
    return socket;
}

// A host parameter that is a folder makes libpq connect through the Unix socket in it. The options
// part sets the search path for the session, with %20 for the space and %3D for the equals sign:
// schema bench_1000 becomes `-c search_path=bench_1000`. Table names without a schema then resolve
// there, which lets one server hold a store per size.
std::string StoreUri(const std::string& socket, const std::string& schema) {
    // The socket folder comes from mktemp: letters, digits, '/', '.', '-' and '_'.
    return "postgresql://postgres@/postgres?host=" + socket + "&options=-c%20search_path%3D" +
           schema;
}

// The same server and database with no search path set, so what is created through it stays out of
// the stores' schemas.
std::string AdminUri(const std::string& socket) {
    return "postgresql://postgres@/postgres?host=" + socket;
}

// ---- plain libpq ----

struct Connection {
    // PQconnectdb hands back a connection object even when connecting failed, so the status has to
    // be asked for. A failure ends the run, and a Connection that exists is one that was
    // connected.
    explicit Connection(const std::string& uri) : conn(PQconnectdb(uri.c_str())) {
        if (PQstatus(conn) != CONNECTION_OK)
            Die(std::string("cannot connect: ") + PQerrorMessage(conn));
        // Drops the server's notices. Without this, CREATE TABLE IF NOT EXISTS would print one to
        // stderr for each store size after the first.
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
    }
    ~Connection() { PQfinish(conn); }
    // A copy would call PQfinish on the same PGconn a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement, throws away any rows and ends the run on an error. The status is read
    // before PQclear frees the result; the message belongs to the connection and can still be read
    // afterwards.
    void Exec(const std::string& sql) const {
        PGresult* result = PQexec(conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            Die(sql + ": " + PQerrorMessage(conn));
    }

    PGconn* conn;
};

// The queries the store's reader runs, the schema's tables named in them.
std::vector<std::string> ReaderQueries(const std::string& schema) {
    // The tables are named with their schema, so the queries do not depend on the connection's
    // search path. They have to keep the same columns and order as the reader's queries, or the
    // plain read no longer bounds the store's open.
    const std::string s = schema + ".";
    return {
        "SELECT key, value FROM " + s + "meta WHERE key IN ('epoch', 'generation') ORDER BY key",
        "SELECT key, name FROM " + s + "libraries ORDER BY seq",
        "SELECT key, library, name FROM " + s + "dpcs ORDER BY library, seq",
        "SELECT dpc, library_name FROM " + s + "dpc_includes ORDER BY dpc, seq",
        "SELECT key, library, name FROM " + s + "dpds ORDER BY library, seq",
        "SELECT id, dpd, alias, param, unit, default_value FROM " + s +
            "properties ORDER BY dpd, seq",
        "SELECT id, dpd FROM " + s + "products ORDER BY dpd, seq",
        "SELECT id, dpd, guid, product, shape, image, vals, version FROM " + s +
            "serials ORDER BY dpd, pos",
        "SELECT unit, symbol FROM " + s + "units ORDER BY seq",
        "SELECT name FROM " + s + "templates ORDER BY seq",
    };
}

// The bound of the store's open: connect, every row of every table in one read-only
// snapshot in the binary form the store reads, every value touched, disconnect.
long long PlainLibpqRead(const std::string& uri, const std::vector<std::string>& queries) {
    // The connection is made and closed inside this function, so the caller's timing includes
    // both, as the store's own open includes connecting.
    Connection c(uri);
    // Under REPEATABLE READ all the queries see the snapshot taken by the first of them; the
    // default level would take a new one for each statement.
    c.Exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    long long touched = 0;
    for (const std::string& sql : queries) {
        // The final 1 asks for binary results; there are no parameters, hence the zero and the
        // null pointers.
        PGresult* r = PQexecParams(c.conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) Die(sql + ": " + PQerrorMessage(c.conn));
        const int rows = PQntuples(r);
        const int columns = PQnfields(r);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const int length = PQgetlength(r, row, column);
                touched += length;
                // Reads from the value itself and not just its length. NULL and empty values have
                // length 0 and no byte to read. The sum is returned to the caller, so the loop's
                // work has a use.
                if (length > 0) touched += static_cast<unsigned char>(*PQgetvalue(r, row, column));
            }
        }
        // Freed inside the loop, so the rows of only one query are held at a time.
        PQclear(r);
    }
    c.Exec("COMMIT");
    return touched;
}

// ---- the store ----

CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }

void OpenOrDie(const std::string& where) {
    if (Store().Open(where) != KES::eOk) Die("cannot open the store: " + Store().GetLastError());
}

// Seconds from an open to a finished catalogue, for a server URI or a file path alike. Closing the
// earlier store and closing this one both lie outside the clock. The catalogue is destroyed at the
// end of the inner block, while its store is still open, and that does count.
double OpenInit(const std::string& where) {
    Store().Close();
    const auto t0 = Clock::now();
    OpenOrDie(where);
    {
        CMaterialManage manage;
        // The count is checked as well, so that a store which opens without its full catalogue is
        // not timed as a fast one.
        if (!manage.Init() || manage.GetCount() != 4) Die("Init failed");
    }
    const double seconds = Seconds(t0, Clock::now());
    Store().Close();
    return seconds;
}

// Puts the generated store of `materials` on the server, in `schema`.
void LoadOntoServer(int materials, const std::string& uri) {
    Store().Close();
    if (Store().Create(uri) != KES::eOk) Die("cannot create the store: " + Store().GetLastError());
    // SaveWork runs only if the document was loaded, because || stops at the first failure. The
    // last error then belongs to the step that failed.
    if (Store().LoadDocument(bench::MakeStoreDocument(materials)) != KES::eOk ||
        Store().SaveWork() != KES::eOk) {
        Die("cannot load the store onto the server: " + Store().GetLastError());
    }
    Store().Close();
}

// Times are medians in seconds; Ms turns them into milliseconds when printed.
struct OpenFigures {
    int materials = 0;
    double plain = 0;
    double server = 0;
    double file = 0;
    double connect = 0;     // a connection made and closed, nothing read
    long long touched = 0;  // bytes of the values the plain read got
};

// Times the plain read, the server, the file and a bare connection one after another in every rep,
// so a change in the machine's load touches all four. The server store and the file must hold the
// same number of materials for the ratios to mean anything.
OpenFigures MeasureOpen(int materials, const std::string& uri, const std::string& schema,
                        const std::string& file, int reps) {
    const std::vector<std::string> queries = ReaderQueries(schema);
    std::vector<double> plain, server, sqlite, connect;
    long long touched = 0;
    for (int rep = -1; rep < reps; ++rep) {  // rep -1 warms the caches
        const auto t0 = Clock::now();
        touched = PlainLibpqRead(uri, queries);
        // An empty read would be very fast and make the bound meaningless, so it ends the run.
        if (touched <= 0) Die("the plain read found nothing");
        const double tPlain = Seconds(t0, Clock::now());
        const double tServer = OpenInit(uri);
        const double tFile = OpenInit(file);
        const auto t1 = Clock::now();
        { const Connection only(uri); }
        // The connection lived only in the block above, so PQfinish has already run and the time
        // covers connecting and disconnecting.
        const double tConnect = Seconds(t1, Clock::now());
        if (rep < 0) continue;
        plain.push_back(tPlain);
        server.push_back(tServer);
        sqlite.push_back(tFile);
        connect.push_back(tConnect);
    }
    return {materials, Median(plain), Median(server), Median(sqlite), Median(connect), touched};
}

// The times are medians in seconds, while rows and records are the largest counts seen in a timed
// save, so a single save that wrote more than the others shows up.
struct SaveFigures {
    int materials = 0;
    double save = 0;
    double empty = 0;
    double oneRow = 0;
    int rows = 0;
    int records = 0;
};

// One changed value and Save, `saves` times, alternating with an empty transaction and a
// one-row write on a connection of its own to the same server.
SaveFigures MeasureSave(int materials, const std::string& uri, const std::string& admin,
                        int saves) {
    Connection side(admin);
    // The table and its one row outlive this call. The next store size finds them on the same
    // server, so both statements have to accept what is already there.
    side.Exec("CREATE TABLE IF NOT EXISTS bench_scratch(k int PRIMARY KEY, v bigint)");
    side.Exec("INSERT INTO bench_scratch VALUES(1, 0) ON CONFLICT DO NOTHING");
    OpenOrDie(uri);
    kes::testing::StoreProbe::Attach();
    std::vector<double> save, empty, oneRow;
    SaveFigures f;
    f.materials = materials;
    {
        CMaterialManage manage;
        if (!manage.Init()) Die("Init failed");
        CMaterialTypeItem* type = manage.GetDuctWindSet();
        // Takes the user material in the middle of the type's list: with 125 of them, index 62. A
        // missing type, item or property leaves density null, and the single check below covers
        // all three.
        CMaterialLibItem* item =
            type != nullptr ? type->GetItemUser(type->GetCountUser() / 2) : nullptr;
        CMaterialLibPropVal* density = item != nullptr ? item->GetPropW(CString(u"密度")) : nullptr;
        if (density == nullptr) Die("no user material with a density");
        // Pass -1 is a warm-up; its times and counts are dropped.
        for (int i = -1; i < saves; ++i) {
            const auto t0 = Clock::now();
            // Two values take turns, so each save changes what the one before it wrote. The
            // warm-up at -1 writes 7852, because -1 % 2 is -1 in C++ and not 0; then 0 writes 7851
            // and 1 writes 7852.
            density->SetPropVal(i % 2 == 0 ? CString(u"7851") : CString(u"7852"));
            if (!manage.Save()) Die("Save failed: " + Store().GetLastError());
            const auto t1 = Clock::now();
            const kes::testing::WriteCounts stats = kes::testing::StoreProbe::LastWrite();
            // Each Exec is a round trip of its own, so the empty transaction costs two and the
            // one-row write below costs three.
            side.Exec("BEGIN");
            side.Exec("COMMIT");
            const auto t2 = Clock::now();
            side.Exec("BEGIN");
            // Adding to v gives the row a new version each time, so the commit has something to
            // write.
            side.Exec("UPDATE bench_scratch SET v = v + 1 WHERE k = 1");
            side.Exec("COMMIT");
            const auto t3 = Clock::now();
            if (i < 0) continue;
            save.push_back(Seconds(t0, t1));
            empty.push_back(Seconds(t1, t2));
            oneRow.push_back(Seconds(t2, t3));
            f.rows = std::max(f.rows, stats.rows);
            f.records = std::max(f.records, stats.records);
        }
    }
    // Comes after the block that holds the catalogue, so the catalogue is gone before its store is
    // closed.
    Store().Close();
    f.save = Median(save);
    f.empty = Median(empty);
    f.oneRow = Median(oneRow);
    return f;
}

// ---- (k) an import ----

// A materials file of `count` new materials of one type, as an office exports them.
std::string MaterialsFileOf(int count) {
    // Builds the JSON text by hand: this head opens the types list and one type's materials list,
    // the loop adds the entries, and the tail closes both lists and objects.
    std::string file = R"({"format": "kesmaterial-materials", "version": 1, "types": [)"
                       R"({"type": "风管管材", "materials": [)";
    for (int i = 0; i < count; ++i) {
        char entry[256];
        // GUID and name carry i, so no two entries share either; the abbreviation repeats after 97
        // entries. For i = 100 the GUID ends in 000000000100, the name in -100, the abbreviation
        // is M3 and the density 101.2. A longer format must still fit the 256 bytes, or snprintf
        // cuts the entry and the JSON breaks.
        std::snprintf(entry, sizeof entry,
                      R"(%s{"guid": "be7c0000-0000-4000-8000-%012d", "values": {"名称": )"
                      R"("项目材料-%d", "缩写": "M%d", "密度": "%d.%d"}})",
                      i == 0 ? "" : ",", i, i, i % 97, 1 + i % 500, i % 7);
        file += entry;
    }
    return file + "]}]}";
}

// A store at `where` with the standard catalogue and nothing else.
void MakeStandardStore(const std::string& where) {
    // Takes a server URI or a file path. The store is closed again at the end, so that Import
    // opens it itself and the cost of opening is part of its time.
    Store().Close();
    if (Store().Create(where) != KES::eOk)
        Die("cannot create the store: " + Store().GetLastError());
    if (Store().LoadDocument(std::string(StandardCatalogueDocument())) != KES::eOk ||
        Store().SaveWork() != KES::eOk) {
        Die("cannot save the standard catalogue: " + Store().GetLastError());
    }
    Store().Close();
}

// Seconds; save is a part of whole, not an addition to it.
struct ImportTimes {
    double whole = 0;
    double save = 0;
};

// Does one import from a closed store to a closed store. Unlike OpenInit, the whole time includes
// the final Close; the save is also timed by itself.
ImportTimes Import(const std::string& where, const std::string& bytes, int count) {
    namespace ex = kesmaterial::exchange;
    const auto t0 = Clock::now();
    OpenOrDie(where);
    ImportTimes times;
    {
        CMaterialManage manage;
        if (!manage.Init()) Die("Init failed");
        ex::MaterialsFile file;
        std::string error;
        if (!ex::ReadMaterialsJson(bytes, file, error)) Die("the materials file: " + error);
        const ex::MergeReport report =
            ex::MergeMaterials(manage, file, ex::ConflictPolicy::Fail, false);
        // Every material has to arrive as a new one. A merge that applied only some of them would
        // do less work and give a time that compares with nothing.
        if (!report.bApplied || report.summary.nAdded != count) Die("the import merged nothing");
        const auto t1 = Clock::now();
        if (!manage.Save()) Die("save of the import failed: " + Store().GetLastError());
        times.save = Seconds(t1, Clock::now());
    }
    Store().Close();
    times.whole = Seconds(t0, Clock::now());
    return times;
}

struct ImportFigures {
    int materials = 0;
    ImportTimes server;
    ImportTimes file;
};

// Each rep imports into two newly made stores. Importing the same file twice into one store would
// meet its own GUIDs again, and the check on the number added would end the run.
ImportFigures MeasureImport(int count, const std::string& socket, const std::string& folder,
                            int reps) {
    const std::string bytes = MaterialsFileOf(count);
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    std::vector<double> serverWhole, serverSave, fileWhole, fileSave;
    for (int rep = -1; rep < reps; ++rep) {  // rep -1 warms the caches
        // Adding 1 names the warm-up's schema bench_import_0; the bare -1 would put a hyphen into
        // the name.
        const std::string uri = StoreUri(socket, "bench_import_" + std::to_string(rep + 1));
        const std::string file = folder + "/import-" + std::to_string(rep + 1) + ".db";
        std::error_code ignored;
        // Clears a file left by an interrupted run; the error code keeps a file that is not there
        // from throwing.
        std::filesystem::remove(file, ignored);
        // Both stores are ready before either import starts, so making them is not in the times.
        MakeStandardStore(uri);
        MakeStandardStore(file);
        const ImportTimes server = Import(uri, bytes, count);
        const ImportTimes local = Import(file, bytes, count);
        // The file goes at once, while the schemas stay on the server until its state folder is
        // removed.
        std::filesystem::remove(file, ignored);
        if (rep < 0) continue;
        serverWhole.push_back(server.whole);
        serverSave.push_back(server.save);
        fileWhole.push_back(local.whole);
        fileSave.push_back(local.save);
    }
    return {
        count, {Median(serverWhole), Median(serverSave)}, {Median(fileWhole), Median(fileSave)}};
}

struct Options {
    std::string data;
    std::vector<int> sizes = {1000, 100000};
    int reps = 0;  // 0: chosen per size
    int saves = 35;
    int imported = 20000;
    bool smoke = false;
    bool openOnly = false;
};

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Gives the argument after the current one and moves i past it, so the loop does not read
        // the value as an option. As the last argument, an option ends the run here.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) Die("missing value after " + arg);
            return argv[++i];
        };
        if (arg == "--data") {
            o.data = value();
        } else if (arg == "--sizes") {
            o.sizes = bench::SizeList(value());
        } else if (arg == "--reps") {
            o.reps = std::atoi(value().c_str());
        } else if (arg == "--saves") {
            // At least one save, so that the medians have a sample. The same holds for --import,
            // while a --reps of zero or less means the default for each size.
            o.saves = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--import") {
            o.imported = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--smoke") {
            o.smoke = true;
        } else if (arg == "--open-only") {
            o.openOnly = true;
        } else {
            Die("unknown argument " + arg +
                "\nusage: bench_server_store [--data DIR] [--sizes A,B] [--reps N] [--saves N] "
                "[--import N] [--open-only] [--smoke]");
        }
    }
    // Done after the loop, so --smoke wins over --sizes, --reps and --import in any order. The
    // number of saves is cut to one in main.
    if (o.smoke) {
        o.sizes = {1000};
        o.reps = 1;
        o.imported = 100;
    }
    for (const int size : o.sizes) {
        if (size < 8) Die("a store size must be at least 8");
    }
    // Main relies on this order: the first size is the smallest and the last the largest, on which
    // the targets are judged.
    std::sort(o.sizes.begin(), o.sizes.end());
    if (o.data.empty()) {
        o.data = (std::filesystem::temp_directory_path() / "kesmaterial-bench").string();
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    std::printf("cores: %u; store files in %s\n", std::thread::hardware_concurrency(),
                o.data.c_str());
    // Comes after Parse, so a wrong argument ends the run before a server exists.
    const std::string socket = StartServer();
    std::printf("server: a throwaway cluster, socket in %s\n", socket.c_str());

    // Parallel to o.sizes: index i gives the URI, schema and file of the store with o.sizes[i]
    // materials.
    std::vector<std::string> uris, schemas, files;
    for (const int size : o.sizes) {
        std::string error;
        const std::string file = bench::CachedStoreFile(size, o.data, error);
        if (file.empty()) Die("cannot make the store of " + std::to_string(size) + ": " + error);
        const std::string schema = "bench_" + std::to_string(size);
        const std::string uri = StoreUri(socket, schema);
        // The time printed also includes generating the document, which LoadOntoServer does
        // itself.
        const auto t0 = Clock::now();
        LoadOntoServer(size, uri);
        std::printf("loaded %d materials onto the server in %.1f s\n", size,
                    Seconds(t0, Clock::now()));
        uris.push_back(uri);
        schemas.push_back(schema);
        files.push_back(file);
    }
    {
        // Fresh statistics for the planner, as autovacuum would make them soon after a load.
        Connection admin(AdminUri(socket));
        // Sent as a single statement outside a transaction, because VACUUM refuses to run inside
        // one. All the schemas are in this one database, so one call covers every store.
        admin.Exec("VACUUM ANALYZE");
    }

    std::printf(
        "\n(i) open + Init from the server against the plain libpq read of the same rows;\n"
        "    the same open + Init of the SQLite file beside it\n");
    std::printf(
        "materials\treps\tplain libpq ms\tserver open+Init ms\t(i) ratio\t"
        "file open+Init ms\tserver / file\tconnect ms\tMB of values\n");
    std::vector<OpenFigures> opens;
    for (std::size_t i = 0; i < o.sizes.size(); ++i) {
        // Without --reps, a store of up to 1,000 materials is measured 31 times and a larger one 7
        // times.
        const int reps = o.reps > 0 ? o.reps : o.sizes[i] <= 1000 ? 31 : 7;
        const OpenFigures f = MeasureOpen(o.sizes[i], uris[i], schemas[i], files[i], reps);
        opens.push_back(f);
        std::printf("%d\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%.1f\n", f.materials, reps,
                    Ms(f.plain).c_str(), Ms(f.server).c_str(), Ratio(f.server / f.plain).c_str(),
                    Ms(f.file).c_str(), Ratio(f.server / f.file).c_str(), Ms(f.connect).c_str(),
                    static_cast<double>(f.touched) / 1e6);
        // Shows each finished row at once, even when the output goes to a pipe or a file.
        std::fflush(stdout);
    }
    // The largest store, as the sizes are sorted. The reference stays valid because nothing is
    // added to opens after this.
    const OpenFigures& big = opens.back();
    const double fromPlain = big.server / big.plain;
    const double fromFile = big.server / big.file;
    // Shared by the early return of --open-only and the list of targets at the end.
    const auto printOpenTargets = [&] {
        std::printf("(i) server open+Init / plain libpq read\t%s\t<= 1.2\t%s\n",
                    Ratio(fromPlain).c_str(), fromPlain <= 1.2 ? "met" : "NOT met");
        std::printf("(i) server open+Init / file open+Init\t%s\t<= 1.3\t%s\n",
                    Ratio(fromFile).c_str(), fromFile <= 1.3 ? "met" : "NOT met");
    };
    if (o.openOnly) {
        if (o.smoke) return 0;
        std::printf("\ntargets at %d materials\n", big.materials);
        printOpenTargets();
        return 0;
    }

    std::printf(
        "\n(j) one changed value and Save on the server, against an empty transaction\n"
        "    (BEGIN, COMMIT) and a one-row write on a connection of its own\n");
    std::printf(
        "materials\tsaves\tsave ms\trows (records) written\tempty tx ms\tsave / empty\t"
        "one-row tx ms\tsave / one-row\n");
    const int saves = o.smoke ? 1 : o.saves;
    std::vector<SaveFigures> savesBySize;
    for (std::size_t i = 0; i < o.sizes.size(); ++i) {
        // Changes a value in the store on the server, so it runs after the open figures of (i),
        // which read the stores as they were loaded.
        const SaveFigures f = MeasureSave(o.sizes[i], uris[i], AdminUri(socket), saves);
        savesBySize.push_back(f);
        std::printf("%d\t%d\t%s\t%d (%d)\t%s\t%s\t%s\t%s\n", f.materials, saves, Ms(f.save).c_str(),
                    f.rows, f.records, Ms(f.empty).c_str(), Ratio(f.save / f.empty).c_str(),
                    Ms(f.oneRow).c_str(), Ratio(f.save / f.oneRow).c_str());
        std::fflush(stdout);
    }

    std::printf(
        "\n(k) kesmaterial import of new materials into the standard catalogue on the server,\n"
        "    against the same into a store file; the save is all that holds the save lock\n");
    std::printf(
        "materials\treps\tserver ms\tof which save ms\tfile ms\tof which save ms\t"
        "server / file\n");
    const int importReps = o.smoke ? 1 : (o.reps > 0 ? o.reps : 7);
    const ImportFigures imports = MeasureImport(o.imported, socket, o.data, importReps);
    std::printf("%d\t%d\t%s\t%s\t%s\t%s\t%s\n", imports.materials, importReps,
                Ms(imports.server.whole).c_str(), Ms(imports.server.save).c_str(),
                Ms(imports.file.whole).c_str(), Ms(imports.file.save).c_str(),
                Ratio(imports.server.whole / imports.file.whole).c_str());
    std::fflush(stdout);

    std::printf(
        "\n(n) another process's commit to a host's lookup showing it, the host asking every\n"
        "    10 ms on the store of %d materials (the server's notifications)\n",
        o.sizes.front());
    // The host side of (n): the store is opened here first, and the URI passed below names the
    // same store for the other process.
    if (CKesDPMManager::GetKesDPMManager()->Open(uris.front()) != KES::eOk)
        Die("cannot open the store for (n)");
    const std::vector<double> latencies =
        bench::OtherSaveLatencies(uris.front(), o.smoke ? 3 : 100);
    CKesDPMManager::GetKesDPMManager()->Close();
    // An empty result means the trials failed; it has to be caught before the median and the
    // maximum are taken.
    if (latencies.empty()) Die("(n) failed");
    const double latency = Median(latencies);
    std::printf("trials	median ms	slowest ms\n%zu\t%.0f\t%.0f\n", latencies.size(),
                latency * 1e3, *std::max_element(latencies.begin(), latencies.end()) * 1e3);
    std::fflush(stdout);

    if (o.smoke) {
        std::printf("\nsmoke run: every step ran once; the figures mean nothing\n");
        return 0;
    }
    std::printf("\ntargets at %d materials\n", big.materials);
    printOpenTargets();
    // Compares the most rows a save wrote in the smallest store with the same figure for the
    // largest. With one size given, both are the same entry.
    const bool constant = savesBySize.front().rows == savesBySize.back().rows;
    std::printf("(j) rows written at %d and %d\t%d and %d\tconstant\t%s\n", o.sizes.front(),
                o.sizes.back(), savesBySize.front().rows, savesBySize.back().rows,
                constant ? "met" : "NOT met");
    const double importRatio = imports.server.whole / imports.file.whole;
    std::printf("(k) import of %d on the server / into a file\t%s\t<= 2\t%s\n", imports.materials,
                Ratio(importRatio).c_str(), importRatio <= 2 ? "met" : "NOT met");
    // The latency is in seconds, so the limit of 1.0 is the 1000 ms printed beside it.
    std::printf("(n) commit to a lookup showing it, median\t%.0f ms\t< 1000 ms\t%s\n",
                latency * 1e3, latency < 1.0 ? "met" : "NOT met");
    // A target that is not met changes only the text. The exit code tells whether the run
    // completed.
    return 0;
}
