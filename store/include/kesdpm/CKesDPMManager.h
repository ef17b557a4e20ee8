#pragma once
// The process-wide store: libraries, units, templates, and persisting.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kes/CString.h"
#include "kes/CStringArray.h"
#include "kesdpm/KesDPMExport.h"
#include "kesdpm/KesTypes.h"
#include "kesdpm/ServerCause.h"

class CKesDPMLibraryManager;
namespace kesdpm {
class StoreState;
}

class KESDPM_API CKesDPM_DPOUNIT_Unit {
public:
    CString GetUnitName() const;
    CString GetSymbol() const;

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    CKesDPM_DPOUNIT_Unit(CString unitName, CString symbol);
    ~CKesDPM_DPOUNIT_Unit();

    CString m_strUnitName;
    CString m_strSymbol;
};

class KESDPM_API CKesDPMDPOUnit {
public:
    // Leaves unit untouched (null when the caller set it so) for a unit it does not hold.
    KES::ErrorStatus GetUnit(const CString& unit, CKesDPM_DPOUNIT_Unit*& found, int flag = 0);

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    CKesDPMDPOUnit();
    ~CKesDPMDPOUnit();

    std::vector<CKesDPM_DPOUNIT_Unit*> m_arrUnit;
};

class KESDPM_API CKesDPMCommonManager {
public:
    CKesDPMDPOUnit* GetUnitDPO();

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    explicit CKesDPMCommonManager(CKesDPMDPOUnit* unitDPO);
    ~CKesDPMCommonManager();

    CKesDPMDPOUnit* m_pUnitDPO;  // the store's
};

class KESDPM_API CKesDPMTemplateManager {
public:
    bool HasDPT(const CString& name);

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    CKesDPMTemplateManager();
    ~CKesDPMTemplateManager();

    std::vector<CString> m_arrTemplateName;
};

// A hold on one state of the store, taken by whoever builds on what the store holds (a
// catalogue). The objects of that state stay alive while a stamp of it lives, even after the
// store has moved on to another content (Reload, LoadDocument, Close, Open), so that pointers
// taken from them never dangle. IsCurrent tells whether the store is still in that state:
// every save that wrote, DiscardWork that dropped something, Reload, LoadDocument, Open,
// Create, OpenInMemory and Close start a new one. Copies are cheap; a stamp may be copied
// and asked on any thread.
class KESDPM_API CKesDPMStateStamp {
public:
    CKesDPMStateStamp() noexcept = default;  // of no state: never current

    bool IsCurrent() const noexcept;
    std::uint64_t GetGeneration() const noexcept { return m_nGeneration; }

private:
    friend class CKesDPMManager;
    std::shared_ptr<const void> m_pContent;  // keeps the state's objects alive
    std::uint64_t m_nGeneration = 0;
};

// A record of the store that the last Open or Reload could not read: its values are not in
// the store's encoding, it belongs to no definition, or its id is a property's or a
// product's. It is left out, and the rest of the store serves as if it were not there.
struct KESDPM_API CKesDPMDamagedRecord {
    int id = 0;           // the record's object id
    CString guid;         // as the store holds it
    CString definition;   // the name of its definition; empty when it has none
    std::string problem;  // what is wrong with it, in English
    // One line naming the record by id and GUID and saying what is wrong, for a warning.
    std::string Describe() const;
};

// Threads: read-only calls (GetLibrary, the definitions' Get... calls, reading records and
// snapshots, GetStateStamp) may run on several threads at once over an open store. Every
// call that changes the store or its objects (SaveWork, DiscardWork, Reload, Open, Close,
// the records' and definitions' setters, AddSerial, ...) runs on one thread at a time, and
// while it runs no other thread uses the store.
class KESDPM_API CKesDPMManager {
public:
    static CKesDPMManager* GetKesDPMManager();

    KES::ErrorStatus GetLibrary(const CString& name, CKesDPMLibraryManager*& library);
    // Names of the libraries in store order; non-zero on success.
    int GetAllLibraryName(CStringArray& names);
    CKesDPMCommonManager* GetCommonManager();
    CKesDPMTemplateManager* GetTemplateManager();
    // Writes every change made through store objects since the last successful save, in
    // one transaction. On failure the file is as it was and the changes stay pending (until
    // DiscardWork or Reload).
    KES::ErrorStatus SaveWork();
    // Drops every change not yet saved: the store is again what it was after the last Open,
    // Reload or successful save, which is what the file held then. The objects stay alive;
    // a definition made since drops out of its library. When something was dropped,
    // catalogues built before are stale. eNoStore when no store is open.
    KES::ErrorStatus DiscardWork();
    // Reads the store again from its file, without closing it, and drops every change not
    // yet saved: what a host does after eConflict to see the other program's save. The
    // objects of the state before stay alive for the stamps that hold them; catalogues built
    // before are stale. On failure the store keeps what it held, and every SaveWork fails
    // with eConflict until a Reload succeeds. For a store without a file it is DiscardWork.
    KES::ErrorStatus Reload();
    // The state the store is in now (see CKesDPMStateStamp).
    CKesDPMStateStamp GetStateStamp() const;
    std::uint64_t GetGeneration() const noexcept {
        return m_nGeneration.load(std::memory_order_acquire);
    }

    // The records the last Open or Reload left out, in the order the store holds them; empty
    // when it read every record. Removed ones go with the SaveWork that removes them.
    std::vector<CKesDPMDamagedRecord> GetDamagedRecords() const;
    // Removes a record left out as damaged from the store with the next SaveWork, as a
    // deleted record goes (DiscardWork keeps it). eNotFound when no record of that id was
    // left out, eNoStore when no store is open.
    KES::ErrorStatus RemoveDamagedRecord(int id);

    // ---- Host side: what a host program does before it builds a catalogue. ----
    // Reads the whole store of an existing file into memory. Refuses (and never writes to)
    // a file that is not a store of ours. A read-only file opens; its SaveWork fails.
    // eNotFound when no file is at the path (or a folder on it is missing), so that a host
    // need not stat() first.
    // A server address (a libpq connection URI or libpq's keyword form) opens the store in a
    // schema of that database instead (kesdpm/StoreLocation.h); eNotFound when the database
    // has none yet, eBadFile for an address that libpq cannot read as it was meant, which is
    // never taken as a file. No message ever holds the address's password.
    KES::ErrorStatus Open(const std::string& path);
    // Makes a new, empty store for a path that must not exist. The file appears at the path
    // with the first successful SaveWork, whole, so that a program killed before leaves no
    // half-made store; a SaveWork that finds the path taken meanwhile fails with eExists.
    // On a server, the schema is made with the first SaveWork, in one transaction.
    // An empty path is refused with eInvalid.
    KES::ErrorStatus Create(const std::string& path);
    // An empty store without a file; SaveWork succeeds and writes nothing.
    void OpenInMemory();
    // Drops the store. Its objects go with it, except while a stamp of its state holds them
    // (then they stay, stale, until the last such stamp goes); other pointers into it
    // become invalid.
    void Close();
    bool IsOpen() const;
    const std::string& GetPath() const;  // empty for a store in memory

    // Replaces the whole content with a store document (JSON). The document is checked
    // first; on error the store is unchanged. The new content is pending until SaveWork.
    // A member name given twice in one object counts with its last value, or is refused.
    enum class DuplicateKeys { LastWins, Refused };
    KES::ErrorStatus LoadDocument(const std::string& json,
                                  DuplicateKeys duplicates = DuplicateKeys::LastWins);
    std::string DumpDocument() const;

    // The status of the last call of this thread that reports one: Open, Create,
    // OpenInMemory, Close, LoadDocument, SaveWork, DiscardWork, Reload, and the layers above
    // that report through SetLastStatus (a catalogue's Init, New and Save, the dialogs'
    // entry points). A success sets eOk and an empty message, so that a failure can be told
    // from a Cancel and an old conflict is not reported again. Per thread: the lookups of
    // other threads do not overwrite it.
    KES::ErrorStatus GetLastStatus() const;
    // A one-line English message for that status; empty after a success.
    const std::string& GetLastError() const;
    // When that status is eUnreachable on a store on a server: what happened, as far as the
    // store can tell (the connect failed, the connection broke, the server restarted);
    // eNone for any other status.
    kesdpm::ServerCause GetLastCause() const;
    // For the layers above the store: their call ended with this status (eOk clears).
    void SetLastStatus(KES::ErrorStatus status, std::string message = std::string());

    // Records made with the public constructor while no store is open belong to the manager
    // and are freed by the next Open, Create, OpenInMemory or Close, or at process exit.

private:
    friend class kesdpm::StoreAccess;
    CKesDPMManager();
    ~CKesDPMManager();
    CKesDPMManager(const CKesDPMManager&) = delete;
    CKesDPMManager& operator=(const CKesDPMManager&) = delete;

    KES::ErrorStatus Fail(KES::ErrorStatus status, std::string message);
    // The same, with what the backend knows of an eUnreachable.
    KES::ErrorStatus Fail(KES::ErrorStatus status, std::string message, kesdpm::ServerCause cause);
    KES::ErrorStatus Succeed();
    // The store is in a state no stamp has seen.
    void NewGeneration() noexcept { m_nGeneration.fetch_add(1, std::memory_order_acq_rel); }

    // The open store (or, when none is open, an empty one that is not open).
    std::unique_ptr<kesdpm::StoreState> m_pState;
    std::atomic<std::uint64_t> m_nGeneration{1};
};
