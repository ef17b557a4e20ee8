#pragma once
/// @file
/// The process-wide store: libraries, units, templates, persisting, and the status of the
/// last call.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <string>
#include <vector>

#include "kes/CString.h"
#include "kes/CStringArray.h"
#include "kesdpm/CKesDPMHistory.h"
#include "kesdpm/KesDPMExport.h"
#include "kesdpm/KesTypes.h"
#include "kesdpm/ServerCause.h"

class CKesDPMLibraryManager;
namespace kesdpm {
class OtherSaves;
class StoreState;
}  // namespace kesdpm

/// One unit of the store's unit table. Made and owned by the store.
class KESDPM_API CKesDPM_DPOUNIT_Unit {
public:
    CString GetUnitName() const;  ///< As properties name it: "kg/m3".
    CString GetSymbol() const;    ///< As users read it: "kg/m³".

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    CKesDPM_DPOUNIT_Unit(CString unitName, CString symbol);
    ~CKesDPM_DPOUNIT_Unit();

    CString m_strUnitName;
    CString m_strSymbol;
};

/// The store's unit table. Made and owned by the store; CKesDPMCommonManager::GetUnitDPO
/// hands it out.
class KESDPM_API CKesDPMDPOUnit {
public:
    /// The unit of that name (compared whole, case-sensitively) in `found`. For a unit it
    /// does not hold, `found` is left untouched (null when the caller set it so) and the
    /// result is KES::eNotFound. `flag` is not read. @return KES::eOk, or KES::eNotFound.
    KES::ErrorStatus GetUnit(const CString& unit, CKesDPM_DPOUNIT_Unit*& found, int flag = 0);

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    CKesDPMDPOUnit();
    ~CKesDPMDPOUnit();

    std::vector<CKesDPM_DPOUNIT_Unit*> m_arrUnit;
};

/// The store's shared objects. Made and owned by the store.
class KESDPM_API CKesDPMCommonManager {
public:
    CKesDPMDPOUnit* GetUnitDPO();  ///< The unit table; never null.

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    explicit CKesDPMCommonManager(CKesDPMDPOUnit* unitDPO);
    ~CKesDPMCommonManager();

    CKesDPMDPOUnit* m_pUnitDPO;  // the store's
};

/// The store's templates (DPT), known by name only. Made and owned by the store.
class KESDPM_API CKesDPMTemplateManager {
public:
    /// Whether the store holds a template of exactly that name.
    bool HasDPT(const CString& name);

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    CKesDPMTemplateManager();
    ~CKesDPMTemplateManager();

    std::vector<CString> m_arrTemplateName;
};

/// A hold on one state of the store, taken by whoever builds on what the store holds (a
/// catalogue).
///
/// The objects of that state stay alive while a stamp of it lives, even after the store has
/// moved on to another content (Reload, LoadDocument, Close, Open), so that pointers taken
/// from them never dangle. IsCurrent tells whether the store is still in that state: every
/// save that wrote, DiscardWork that dropped something, Reload, LoadDocument, Open, Create,
/// OpenInMemory and Close start a new one. Copies are cheap; a stamp may be copied and asked
/// on any thread.
class KESDPM_API CKesDPMStateStamp {
public:
    CKesDPMStateStamp() noexcept = default;  ///< Of no state: never current.

    /// Whether the store is still in the state this stamp was taken of.
    bool IsCurrent() const noexcept;
    /// The number of the state, as CKesDPMManager::GetGeneration gave it; 0 for no state.
    std::uint64_t GetGeneration() const noexcept { return m_nGeneration; }

private:
    friend class CKesDPMManager;
    std::shared_ptr<const void> m_pContent;  // keeps the state's objects alive
    std::uint64_t m_nGeneration = 0;
};

/// A record of the store that the last Open or Reload could not read: its values are not in
/// the store's encoding, it belongs to no definition, or its id is a property's or a
/// product's. It is left out, and the rest of the store serves as if it were not there.
struct KESDPM_API CKesDPMDamagedRecord {
    int id = 0;           ///< The record's object id.
    CString guid;         ///< As the store holds it.
    CString definition;   ///< The name of its definition; empty when it has none.
    std::string problem;  ///< What is wrong with it, in English.
    /// One line naming the record by id and GUID and saying what is wrong, for a warning.
    std::string Describe() const;
};

/// The one store of the process: its libraries, units and templates in memory, read from a
/// file or a server at Open and written back by SaveWork.
///
/// Threads: read-only calls (GetLibrary, the definitions' Get... calls, reading records and
/// snapshots, GetStateStamp) may run on several threads at once over an open store. Every
/// call that changes the store or its objects (SaveWork, DiscardWork, Reload, Open, Close,
/// the records' and definitions' setters, AddSerial, ...) runs on one thread at a time, and
/// while it runs no other thread uses the store.
///
/// Records made with the public constructor while no store is open belong to the manager
/// and are freed by the next Open, Create, OpenInMemory or Close, or at process exit.
class KESDPM_API CKesDPMManager {
public:
    /// The one manager of the process; never null, destroyed at exit with every object of
    /// the store.
    static CKesDPMManager* GetKesDPMManager();

    /// The library of that name in `library`, null when there is none.
    /// @return KES::eOk; KES::eNotFound; KES::eNoStore when no store is open.
    KES::ErrorStatus GetLibrary(const CString& name, CKesDPMLibraryManager*& library);
    /// Empties `names` and fills it with the names of the libraries in store order.
    /// @return 1, or 0 when no store is open.
    int GetAllLibraryName(CStringArray& names);
    /// The store's shared objects (the unit table); the store's, valid until the store
    /// moves to another content (Open, Close, Reload, LoadDocument).
    CKesDPMCommonManager* GetCommonManager();
    /// The store's templates; the store's, valid as GetCommonManager's.
    CKesDPMTemplateManager* GetTemplateManager();
    /// Writes every change made through store objects since the last successful save, in
    /// one transaction; with nothing to write it succeeds without a write. On failure the
    /// file is as it was and the changes stay pending (until DiscardWork or Reload).
    /// @return KES::eOk; KES::eNoStore; KES::eConflict when another program saved since
    /// the store read it; KES::eReadOnly, KES::eBusy, KES::eNoSpace, KES::eIoError,
    /// KES::eExists (a new store's path taken meanwhile), KES::eRemoved, and on a server
    /// KES::eNoRight, KES::eUnreachable or KES::eCancelled (see kesdpm::SetWaitHook).
    KES::ErrorStatus SaveWork();
    /// Drops every change not yet saved: the store is again what it was after the last Open,
    /// Reload or successful save, which is what the file held then. The objects stay alive;
    /// a definition made since drops out of its library. When something was dropped,
    /// catalogues built before are stale. @return KES::eOk, or KES::eNoStore when no store
    /// is open.
    KES::ErrorStatus DiscardWork();
    /// Reads the store again from its file, without closing it, and drops every change not
    /// yet saved: what a host does after KES::eConflict to see the other program's save. The
    /// objects of the state before stay alive for the stamps that hold them; catalogues built
    /// before are stale. On failure the store keeps what it held, and every SaveWork fails
    /// with KES::eConflict until a Reload succeeds. For a store without a file it is
    /// DiscardWork. @return KES::eOk; KES::eNoStore; else why the read failed, as for Open.
    KES::ErrorStatus Reload();
    /// The state the store is in now (see CKesDPMStateStamp).
    CKesDPMStateStamp GetStateStamp() const;
    /// The number of the state the store is in now; it grows with every new state. Any
    /// thread may ask.
    std::uint64_t GetGeneration() const noexcept {
        return m_nGeneration.load(std::memory_order_acquire);
    }

    /// The records the last Open or Reload left out, in the order the store holds them; empty
    /// when it read every record. Removed ones go with the SaveWork that removes them.
    std::vector<CKesDPMDamagedRecord> GetDamagedRecords() const;
    /// Removes a record left out as damaged from the store with the next SaveWork, as a
    /// deleted record goes (DiscardWork keeps it). @return KES::eOk; KES::eNotFound when no
    /// record of that id was left out; KES::eNoStore when no store is open.
    KES::ErrorStatus RemoveDamagedRecord(int id);

    /// The history the store keeps of its saves (every save records, in the same
    /// transaction, one entry per material it changed): the entries `query` asks for, oldest
    /// first. eNoStore when no store is open; a store made by an older version that keeps
    /// none gives no entries.
    KES::ErrorStatus GetHistory(const CKesDPMHistoryQuery& query,
                                std::vector<CKesDPMHistoryEntry>& entries);
    /// Removes the history entries older than `before` (a time NormalizeHistoryTime takes)
    /// and records the pruning as an entry of its own; `pruned` gets how many went. On a
    /// server only a role that may change the whole library (the librarian) may: others get
    /// eNoRight and the history stays. eInvalid for a time it cannot read.
    KES::ErrorStatus PruneHistory(const std::string& before, long long& pruned);
    /// What the next successful SaveWork's history entries say it did (eImport, eRestore):
    /// to the material of `guid`, or with an empty GUID to every material; without it each
    /// entry says what the save did to its material (eNew, eSet, eDelete, eMove). eMove with a
    /// GUID says which material moved where a new order could be read either way (two
    /// neighbours swapped). DiscardWork and Reload forget it.
    void SetSaveAction(CKesDPMHistoryAction action, const CString& guid = CString());
    /// Forgets what SetSaveAction named, for a caller whose save turned out to write nothing
    /// (a catalogue with nothing to save calls no SaveWork), so that no later save takes it.
    void ForgetSaveActions();
    /// The store document with the store's history in it (DumpDocument without one); the
    /// status of reading the history.
    KES::ErrorStatus DumpDocumentWithHistory(std::string& json);
    /// The same document written to `out` as the store is read, one record or entry at a
    /// time, so that a large store's document never stands in memory whole. Nothing is
    /// written when the history cannot be read; the stream's state says whether the rest was.
    KES::ErrorStatus DumpDocumentWithHistory(std::ostream& out);

    /// @name Other programs' saves
    /// A host keeps its store open all day while others save into the same file or server.
    /// The store notices their saves by itself and, while this process holds no unsaved work,
    /// takes them in: what a Reload does, under the hood, keeping the objects of the state
    /// before alive for the catalogues that still hold them (those are stale, as after any
    /// Reload). With unsaved work the process keeps its view; its save lands on top of the
    /// others' saves of other materials and is refused with eConflict only for a material
    /// another program changed too.
    /// @{

    /// Looks whether another program saved the store since this process read it or last
    /// saved, and takes that save in when this process holds no unsaved work: no pending
    /// change in the store and no catalogue with edits not yet saved (AddWorkHolder).
    /// It looks at most once per interval (SetOtherSavesInterval); a call in between only
    /// reads the clock. A look at a file reads 4 bytes of its header; on a server it reads
    /// the notifications that came, or (through a transaction pooler, which cannot pass
    /// them on) asks the save counter at most once a second.
    /// CMaterialManage::Init calls it, and with it MaterialTool::GetMaterialName and every
    /// lookup a host builds a catalogue for, so a host need not call it; a host that wants
    /// to refill an open drop-down calls it from a timer and compares GetOtherSavesTaken.
    /// Threads: it may be called on any thread. Taking a save in is a change of the store,
    /// made while no catalogue is being built (those hold LockForReading); it never calls
    /// back into the host, and leaves GetLastStatus as it was.
    /// @return true when this call took another program's save in.
    bool CheckOtherSaves();
    /// How many other programs' saves this process took in since it started; a host that
    /// saw another number refills what it shows. Any thread.
    std::uint64_t GetOtherSavesTaken() const noexcept;
    /// Whether the last look found another program's save that the store did not take in,
    /// because this process holds unsaved work. Any thread.
    bool HasOtherSavesPending() const noexcept;
    /// How often CheckOtherSaves looks at most unless SetOtherSavesInterval says otherwise.
    static constexpr std::chrono::milliseconds kDefaultOtherSavesInterval{250};
    /// How often CheckOtherSaves looks at most. Zero: at every call.
    void SetOtherSavesInterval(std::chrono::milliseconds interval);
    /// Held while a catalogue is built from the store's objects, so that no other thread's
    /// CheckOtherSaves replaces them meanwhile. Several threads hold it at once. A host
    /// that reads store objects directly on several threads holds it too, but not around a
    /// catalogue's Init or a lookup, which take it themselves.
    std::shared_lock<std::shared_mutex> LockForReading() const;
    /// For the layers above the store: `holdsWork` tells whether they hold unsaved work of
    /// their own (a catalogue with edits), during which the store takes in no other
    /// program's save. It is asked only when another program saved, on the thread that
    /// looks, and must not call the store. The number it returns goes to RemoveWorkHolder.
    int AddWorkHolder(std::function<bool()> holdsWork);
    /// Forgets a holder; after it returns, the holder is not asked again.
    void RemoveWorkHolder(int id) noexcept;

    /// @}

    /// @name Host side
    /// What a host program does before it builds a catalogue.
    /// @{

    /// Reads the whole store of an existing file into memory. On success it takes the place
    /// of the store open before, whose unsaved changes are dropped; on failure that one stays
    /// open as it was. Refuses (and never writes to) a file that is not a store of ours. A
    /// read-only file opens; its SaveWork fails.
    ///
    /// A server address (a libpq connection URI or libpq's keyword form) opens the store in a
    /// schema of that database instead (kesdpm/StoreLocation.h). No message ever holds the
    /// address's password.
    /// @return KES::eOk; KES::eNotFound when no file is at the path (or a folder on it is
    /// missing), so that a host need not stat() first, or when the database has no store
    /// yet; KES::eBadFile for a file that is no store of ours or of a newer schema, and for
    /// an address that libpq cannot read as it was meant, which is never taken as a file;
    /// KES::eIoError, KES::eBusy; on a server KES::eNoRight or KES::eUnreachable.
    KES::ErrorStatus Open(const std::string& path);
    /// Makes a new, empty store for a path that must not exist. The file appears at the path
    /// with the first successful SaveWork, whole, so that a program killed before leaves no
    /// half-made store; a SaveWork that finds the path taken meanwhile fails with
    /// KES::eExists. On a server, the schema is made with the first SaveWork, in one
    /// transaction. The store open before is replaced as by Open. @return KES::eOk;
    /// KES::eInvalid for an empty path; KES::eExists when the path or the schema is taken;
    /// else why the place cannot be used.
    KES::ErrorStatus Create(const std::string& path);
    /// An empty store without a file in place of the one open before; SaveWork succeeds and
    /// writes nothing.
    void OpenInMemory();
    /// Drops the store. Its objects go with it, except while a stamp of its state holds them
    /// (then they stay, stale, until the last such stamp goes); other pointers into it
    /// become invalid.
    void Close();
    bool IsOpen() const;                 ///< Whether a store is open, in memory or not.
    const std::string& GetPath() const;  ///< As given to Open or Create; empty in memory.

    /// How LoadDocument takes a member name given twice in one object of the document.
    enum class DuplicateKeys {
        LastWins,  ///< The last value counts, as most JSON readers do.
        Refused    ///< The document is refused (KES::eBadDocument).
    };
    /// Replaces the whole content with a store document (JSON). The document is checked
    /// first; on error the store is unchanged and GetLastError names the place. The new
    /// content is pending until SaveWork. @return KES::eOk; KES::eBadDocument; KES::eNoStore
    /// when no store is open.
    KES::ErrorStatus LoadDocument(const std::string& json,
                                  DuplicateKeys duplicates = DuplicateKeys::LastWins);
    /// The same with the document in the regular file open at `fd`, from its offset to its
    /// end as a read would take it, read in pieces rather than held whole; the offset is
    /// left where it was and `fd` is not closed. A file that cannot be read is refused as a
    /// document would be (KES::eBadDocument), the store unchanged.
    KES::ErrorStatus LoadDocumentFile(int fd, DuplicateKeys duplicates = DuplicateKeys::LastWins);
    /// The whole content as a store document, the unsaved changes included; what
    /// LoadDocument takes back.
    std::string DumpDocument() const;
    /// The same document written to `out` as the content is read, one record at a time,
    /// without the whole text in memory; the stream's state says whether it was written.
    void DumpDocument(std::ostream& out) const;

    /// The status of the last call of this thread that reports one: Open, Create,
    /// OpenInMemory, Close, LoadDocument, SaveWork, DiscardWork, Reload, and the layers above
    /// that report through SetLastStatus (a catalogue's Init, New and Save, the dialogs'
    /// entry points). A success sets KES::eOk and an empty message, so that a failure can be
    /// told from a Cancel and an old conflict is not reported again. Per thread: the lookups
    /// of other threads do not overwrite it.
    KES::ErrorStatus GetLastStatus() const;
    /// A one-line English message for that status; empty after a success.
    const std::string& GetLastError() const;
    /// When that status is KES::eUnreachable on a store on a server: what happened, as far
    /// as the store can tell (the connect failed, the connection broke, the server
    /// restarted); kesdpm::ServerCause::eNone for any other status.
    kesdpm::ServerCause GetLastCause() const;
    /// For the layers above the store: their call ended with this status (KES::eOk clears
    /// the message). Any password of the store's address is taken out of the message.
    void SetLastStatus(KES::ErrorStatus status, std::string message = std::string());
    /// @}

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
    // Never replaced: catalogues and hosts on other threads hold its locks and holders.
    std::unique_ptr<kesdpm::OtherSaves> m_pOtherSaves;
    std::atomic<std::uint64_t> m_nGeneration{1};
};
