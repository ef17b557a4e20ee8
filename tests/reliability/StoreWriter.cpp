// The other program of the reliability tests: saves changes into a store through the store
// API, or holds SQLite's locks on it, while a test watches, kills or competes with it.
//
//   kes_store_writer edit STORE EVERY COLUMN TEXT [--wait] [--retry]
//       Opens STORE, sets column COLUMN of every EVERY-th record of every definition to
//       TEXT followed by the record's place, and saves. --wait: prints "ready" and waits for
//       a line before saving. --retry: after the save, waits for a line: "retry" saves again,
//       "unlimit" lifts the file-size limit first and then saves again.
//       Each save prints "save STATUS MESSAGE" (STATUS is KES::ErrorStatus, 1 is success).
//   kes_store_writer lock STORE immediate|exclusive|shared
//       Takes that lock, prints "locked", and holds it until standard input ends.

#include <sqlite3.h>
#include <sys/resource.h>

#include <iostream>
#include <string>

#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMLibraryManager.h"
#include "kesdpm/CKesDPMManager.h"

namespace {

void Report(KES::ErrorStatus status, CKesDPMManager& store) {
    std::cout << "save " << static_cast<int>(status) << ' '
              << (status == KES::eOk ? std::string("saved") : store.GetLastError()) << std::endl;
}

// Every definition of every library, in store order: the libraries are known from the
// document, so each is asked for by name.
int Edit(const std::string& path, int every, int column, const std::string& text, bool wait,
         bool retry) {
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    if (store.Open(path) != KES::eOk) {
        std::cout << "open " << store.GetLastError() << std::endl;
        return 3;
    }
    for (const char16_t* name : {u"User", u"System"}) {
        CKesDPMLibraryManager* library = nullptr;
        if (store.GetLibrary(name, library) != KES::eOk) continue;
        CStringArray names;
        library->GetAllDPDName(names);
        for (int d = 0; d < names.GetSize(); ++d) {
            CKesDPMDPD* dpd = nullptr;
            if (library->GetDPD(names.GetAt(d), dpd) != KES::eOk) continue;
            CStoreList<CKesDPM_DPD_Serial*> serials;
            dpd->GetAllSerial(serials, 0);
            for (int i = 0; i < serials.GetCount(); i += every) {
                serials.GetAt(i)->SetValue(CString::FromUtf8(text + std::to_string(i)), column);
            }
        }
    }
    std::string line;
    if (wait) {
        std::cout << "ready" << std::endl;
        if (!std::getline(std::cin, line)) return 1;
    }
    KES::ErrorStatus status = store.SaveWork();
    Report(status, store);
    while (retry && std::getline(std::cin, line)) {
        if (line == "unlimit") {
            struct rlimit limit {};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        status = store.SaveWork();
        Report(status, store);
    }
    return status == KES::eOk ? 0 : 3;
}

int Lock(const std::string& path, const std::string& kind) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 3;
    const std::string begin = kind == "immediate"   ? "BEGIN IMMEDIATE"
                              : kind == "exclusive" ? "BEGIN EXCLUSIVE"
                                                    : "BEGIN; SELECT count(*) FROM meta";
    if (sqlite3_exec(db, begin.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::cout << "lock failed " << sqlite3_errmsg(db) << std::endl;
        sqlite3_close(db);
        return 3;
    }
    std::cout << "locked" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {}
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 5 && args[0] == "edit") {
        bool wait = false;
        bool retry = false;
        for (std::size_t i = 5; i < args.size(); ++i) {
            wait = wait || args[i] == "--wait";
            retry = retry || args[i] == "--retry";
        }
        return Edit(args[1], std::stoi(args[2]), std::stoi(args[3]), args[4], wait, retry);
    }
    if (args.size() == 3 && args[0] == "lock") return Lock(args[1], args[2]);
    std::cerr << "usage: kes_store_writer edit STORE EVERY COLUMN TEXT [--wait] [--retry] | "
                 "lock STORE immediate|exclusive|shared\n";
    return 1;
}
