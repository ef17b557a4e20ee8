/*
 * Keeps one process-wide manager over the open store and passes opening, saving, reloading,
 * history and dump calls to the StoreState it owns. That state carries path, backend and content
 * together and is swapped as a whole on open, create and close, so an attempt that fails leaves
 * the earlier store in place. Calls that report end in Fail or Succeed, which keep status, message
 * and cause per thread for the GetLast calls. Calls that replace, reload or write the content then
 * start a new generation, and a stamp from GetStateStamp counts as current only while the
 * generation is the one it was taken in.
 */
#include "kesdpm/CKesDPMManager.h"

#include <sstream>

#include "server/PostgresBackend.h"
#include "sqlite/SqliteBackend.h"
#include "MemoryBackend.h"
#include "OtherSaves.h"
#include "StoreAccess.h"
#include "document/StoreDocument.h"
#include "kesdpm/GuidText.h"
#include "StoreState.h"
#include "kesdpm/StoreLocation.h"

using KES::ErrorStatus;

// ---- units and templates ----

CKesDPM_DPOUNIT_Unit::CKesDPM_DPOUNIT_Unit(CString unitName, CString symbol)
    : m_strUnitName(std::move(unitName)), m_strSymbol(std::move(symbol)) {}
CKesDPM_DPOUNIT_Unit::~CKesDPM_DPOUNIT_Unit() = default;

CString CKesDPM_DPOUNIT_Unit::GetUnitName() const { return m_strUnitName; }
CString CKesDPM_DPOUNIT_Unit::GetSymbol() const { return m_strSymbol; }

CKesDPMDPOUnit::CKesDPMDPOUnit() = default;
CKesDPMDPOUnit::~CKesDPMDPOUnit() = default;

// Compares names exactly, in list order, and hands out the first match. On eNotFound `found` keeps
// whatever the caller had in it, so the status has to be tested first.
ErrorStatus CKesDPMDPOUnit::GetUnit(const CString& unit, CKesDPM_DPOUNIT_Unit*& found,
                                    int /*flag*/) {
    for (CKesDPM_DPOUNIT_Unit* candidate : m_arrUnit) {
        if (kesdpm::StoreAccess::UnitName(*candidate) == unit) {
            found = candidate;
            return KES::eOk;
        }
    }
    return KES::eNotFound;
}

CKesDPMCommonManager::CKesDPMCommonManager(CKesDPMDPOUnit* unitDPO) : m_pUnitDPO(unitDPO) {}
CKesDPMCommonManager::~CKesDPMCommonManager() = default;

CKesDPMDPOUnit* CKesDPMCommonManager::GetUnitDPO() { return m_pUnitDPO; }

CKesDPMTemplateManager::CKesDPMTemplateManager() = default;
CKesDPMTemplateManager::~CKesDPMTemplateManager() = default;

bool CKesDPMTemplateManager::HasDPT(const CString& name) {
    for (const CString& candidate : m_arrTemplateName) {
        if (candidate == name) return true;
    }
    return false;
}

// ---- the manager ----

void kesdpm::StoreAccess::RegisterNewSerial(CKesDPM_DPD_Serial& serial) {
    CKesDPMManager::GetKesDPMManager()->m_pState->Content().Adopt(serial);
}

void kesdpm::StoreAccess::MarkModified(CKesDPM_DPD_Serial& serial) {
    // A record already flagged has been noted, so further edits of it cost one test. Whoever
    // writes the record has to clear the flag, or its next edit would not be noted.
    if (serial.m_bModified) return;
    serial.m_bModified = true;
    // Noted in the content the manager holds now; a record of a content the store has left
    // is never written from there (CollectChanges).
    CKesDPMManager::GetKesDPMManager()->m_pState->Content().NoteModified(serial);
}

namespace {

// What the last reporting call of this thread ended with.
struct CallStatus {
    // The three fields change together: the message is empty whenever the status is eOk, and a
    // cause other than eNone goes with eUnreachable alone.
    KES::ErrorStatus status = KES::eOk;
    std::string message;
    kesdpm::ServerCause cause = kesdpm::ServerCause::eNone;
};

CallStatus& ThreadStatus() {
    thread_local CallStatus status;
    return status;
}

// What the backend knows of its last eUnreachable.
kesdpm::ServerCause LastCause(kesdpm::StoreState& state) {
    // A state that is not open is not asked for its backend; calls that fail for want of a store
    // get eNone.
    return state.IsOpen() ? state.Backend()->LastCause() : kesdpm::ServerCause::eNone;
}

}  // namespace

// A stamp that was default-constructed has no content and is never current, even if its generation
// number happens to match the manager's.
bool CKesDPMStateStamp::IsCurrent() const noexcept {
    return m_pContent != nullptr &&
           m_nGeneration == CKesDPMManager::GetKesDPMManager()->GetGeneration();
}

// Both members exist from the start, so the methods use them without a null test. "No store" is a
// StoreState whose IsOpen is false, not a null pointer.
CKesDPMManager::CKesDPMManager()
    : m_pState(std::make_unique<kesdpm::StoreState>()),
      m_pOtherSaves(std::make_unique<kesdpm::OtherSaves>()) {}

CKesDPMManager::~CKesDPMManager() = default;

CKesDPMManager* CKesDPMManager::GetKesDPMManager() {
    // Destroyed at exit, and with it every object of the store.
    static CKesDPMManager manager;
    return &manager;
}

ErrorStatus CKesDPMManager::Fail(ErrorStatus status, std::string message) {
    SetLastStatus(status, std::move(message));
    return status;
}

// The cause is set after SetLastStatus because that call resets it to eNone. For a status other
// than eUnreachable the given cause is dropped, so callers may pass LastCause without looking at
// the status first.
ErrorStatus CKesDPMManager::Fail(ErrorStatus status, std::string message,
                                 kesdpm::ServerCause cause) {
    SetLastStatus(status, std::move(message));
    if (status == KES::eUnreachable) ThreadStatus().cause = cause;
    return status;
}

ErrorStatus CKesDPMManager::Succeed() {
    SetLastStatus(KES::eOk);
    return KES::eOk;
}

// Passwords are taken out by the path of the state held now. While another store is being opened
// that is still the old path, which is why Open and Create clean their messages with the new path
// before they call Fail.
void CKesDPMManager::SetLastStatus(ErrorStatus status, std::string message) {
    CallStatus& last = ThreadStatus();
    last.status = status;
    last.cause = kesdpm::ServerCause::eNone;
    if (status == KES::eOk) {
        last.message.clear();
    } else {
        // Whatever reports a failure, no password of the store's address goes with it.
        last.message = kesdpm::WithoutPasswords(std::move(message), m_pState->Path());
    }
}

CKesDPMStateStamp CKesDPMManager::GetStateStamp() const {
    CKesDPMStateStamp stamp;
    stamp.m_pContent = m_pState->SharedContent();
    stamp.m_nGeneration = GetGeneration();
    return stamp;
}

// Answers by return value alone and leaves the thread's last status as it was. `library` is null
// after either failure: eNoStore without a store, eNotFound for an unknown name.
ErrorStatus CKesDPMManager::GetLibrary(const CString& name, CKesDPMLibraryManager*& library) {
    library = nullptr;
    if (!m_pState->IsOpen()) return KES::eNoStore;
    library = m_pState->Content().FindLibrary(name);
    return library != nullptr ? KES::eOk : KES::eNotFound;
}

// The result tells whether a store is open, not how many names there are: an open store without
// libraries gives 1 and an empty array.
int CKesDPMManager::GetAllLibraryName(CStringArray& names) {
    names.RemoveAll();
    if (!m_pState->IsOpen()) return 0;
    for (const auto& library : m_pState->Content().Libraries()) {
        names.Add(kesdpm::StoreAccess::Name(*library));
    }
    return 1;
}

CKesDPMCommonManager* CKesDPMManager::GetCommonManager() { return m_pState->Content().Common(); }

CKesDPMTemplateManager* CKesDPMManager::GetTemplateManager() {
    return m_pState->Content().Templates();
}

// A save that had nothing to write succeeds without a new generation, so stamps and whatever was
// built under them stay current.
ErrorStatus CKesDPMManager::SaveWork() {
    kesdpm::SaveStats stats;
    bool wrote = false;
    std::string error;
    const ErrorStatus status = m_pState->Save(stats, wrote, error);
    if (status != KES::eOk) return Fail(status, error, LastCause(*m_pState));
    if (wrote) NewGeneration();
    return Succeed();
}

ErrorStatus CKesDPMManager::DiscardWork() {
    if (!m_pState->IsOpen()) return Fail(KES::eNoStore, "no store is open");
    // Discard answers whether it changed the content; without a change, stamps stay current.
    if (m_pState->Discard()) NewGeneration();
    return Succeed();
}

ErrorStatus CKesDPMManager::Reload() {
    if (!m_pState->IsOpen()) return Fail(KES::eNoStore, "no store is open");
    // A backend that cannot be read again has no newer content to offer, so reloading comes down
    // to dropping the unsaved work.
    if (!m_pState->CanReload()) return DiscardWork();
    std::string error;
    const ErrorStatus status = m_pState->Reload(error);
    if (status != KES::eOk) return Fail(status, error, LastCause(*m_pState));
    // The content just read includes what others had saved, so nothing is pending any more. After
    // a failed reload the flag is left as it was.
    m_pOtherSaves->SetPending(false);
    NewGeneration();
    return Succeed();
}

// Returns true only when the content was replaced, which is when callers have to look up their
// objects again. The tests run in a fixed order: the interval first, then the lock and the state
// of the store, then the question to the backend, and last whether anyone has work that a reload
// would lose.
bool CKesDPMManager::CheckOtherSaves() {
    if (!m_pOtherSaves->Due()) return false;
    // Catalogues being built on other threads read the objects a take-in replaces: it
    // waits for the next look rather than for them.
    std::unique_lock<std::shared_mutex> exclusive(m_pOtherSaves->Reading(), std::try_to_lock);
    // The lock is tested before anything of the content is touched and is held until the function
    // returns, so it covers the reload below as well.
    if (!exclusive.owns_lock() || !m_pState->IsOpen() || !m_pState->CanReload()) return false;
    // A take-in that failed is tried again, whatever the backend says now.
    if (!m_pState->ReloadNeeded() && !m_pState->Backend()->HasOtherSaves()) return false;
    // Reloading would throw away edits here or in a registered holder. The saves are only marked
    // as pending, for HasOtherSavesPending to tell, and the content stays as it is.
    if (m_pState->HasUnsavedWork() || m_pOtherSaves->AnyHolderHasWork()) {
        m_pOtherSaves->SetPending(true);
        return false;
    }
    // The text is not passed to Fail: this look was not asked for by a reporting call, so the
    // thread's last status stays with the call before it.
    std::string error;
    if (m_pState->Reload(error) != KES::eOk) return false;  // saves wait for a reload
    NewGeneration();
    m_pOtherSaves->NoteTaken();
    return true;
}

std::uint64_t CKesDPMManager::GetOtherSavesTaken() const noexcept { return m_pOtherSaves->Taken(); }

bool CKesDPMManager::HasOtherSavesPending() const noexcept { return m_pOtherSaves->Pending(); }

void CKesDPMManager::SetOtherSavesInterval(std::chrono::milliseconds interval) {
    m_pOtherSaves->SetInterval(interval);
}

// As long as one of these locks is held, CheckOtherSaves gives up at its try-lock. A thread has to
// release its own before it calls CheckOtherSaves, since std::shared_mutex does not allow a
// try-lock by a thread that already holds it.
std::shared_lock<std::shared_mutex> CKesDPMManager::LockForReading() const {
    return std::shared_lock<std::shared_mutex>(m_pOtherSaves->Reading());
}

// The function is to answer whether its owner has unsaved work. Keep the returned id:
// RemoveWorkHolder needs it, and it has to be called before whatever the function captures goes
// away.
int CKesDPMManager::AddWorkHolder(std::function<bool()> holdsWork) {
    return m_pOtherSaves->AddHolder(std::move(holdsWork));
}

void CKesDPMManager::RemoveWorkHolder(int id) noexcept { m_pOtherSaves->RemoveHolder(id); }

// With id 7, GUID 'ab', definition 'Steel' and the problem "its values are unreadable" this gives:
// record 7 (GUID 'ab') of 'Steel' is left out: its values are unreadable. The "of" part is dropped
// when no definition is known.
std::string CKesDPMDamagedRecord::Describe() const {
    std::string text = "record " + std::to_string(id) + " (GUID '" + guid.ToUtf8() + "')";
    if (!definition.IsEmpty()) text += " of '" + definition.ToUtf8() + "'";
    return text + " is left out: " + problem;
}

std::vector<CKesDPMDamagedRecord> CKesDPMManager::GetDamagedRecords() const {
    std::vector<CKesDPMDamagedRecord> records;
    for (const kesdpm::StoreContent::LeftOut& left : m_pState->Content().Damaged()) {
        if (!left.removed) records.push_back(left.record);
    }
    return records;
}

ErrorStatus CKesDPMManager::RemoveDamagedRecord(int id) {
    if (!m_pState->IsOpen()) return Fail(KES::eNoStore, "no store is open");
    for (kesdpm::StoreContent::LeftOut& left : m_pState->Content().Damaged()) {
        if (left.record.id == id && !left.removed) {
            // The entry is only marked and stays in the list, so GetDamagedRecords skips it from
            // now on and a second call for the same id ends in eNotFound. If two entries share an
            // id, each call marks one of them.
            left.removed = true;
            NewGeneration();
            return Succeed();
        }
    }
    return Fail(KES::eNotFound, "no record " + std::to_string(id) + " was left out as damaged");
}

// Works on locals until the backend is connected and the content read in full; m_pState is
// assigned last. On any failure before that the earlier store stays open, with its content and
// generation untouched.
ErrorStatus CKesDPMManager::Open(const std::string& path) {
    std::unique_ptr<kesdpm::StoreBackend> backend;
    std::string error;
    ErrorStatus status = KES::eOk;
    if (kesdpm::IsServerStore(path)) {
        // The backend's Open fills a pointer of its own type, which a unique_ptr to the base class
        // cannot be bound to, hence the local and the move.
        std::unique_ptr<kesdpm::PostgresBackend> server;
        status = kesdpm::PostgresBackend::Open(path, server, error);
        backend = std::move(server);
    } else {
        std::unique_ptr<kesdpm::SqliteBackend> file;
        status = kesdpm::SqliteBackend::Open(path, file, error);
        backend = std::move(file);
    }
    // A backend that could not be made could not connect.
    if (status != KES::eOk)
        return Fail(status, kesdpm::WithoutPasswords(error, path),
                    kesdpm::ServerCause::eConnectFailed);
    auto content = std::make_unique<kesdpm::StoreContent>();
    status = backend->ReadAll(*content, error);
    // The new backend is asked for its cause directly, because LastCause(*m_pState) would still
    // ask the store that was open before.
    if (status != KES::eOk)
        return Fail(status, kesdpm::WithoutPasswords(error, path), backend->LastCause());
    m_pState = std::make_unique<kesdpm::StoreState>(path, std::move(backend), std::move(content));
    m_pOtherSaves->SetPending(false);
    NewGeneration();
    return Succeed();
}

ErrorStatus CKesDPMManager::Create(const std::string& path) {
    std::unique_ptr<kesdpm::StoreBackend> backend;
    std::string error;
    ErrorStatus status = KES::eOk;
    if (kesdpm::IsServerStore(path)) {
        std::unique_ptr<kesdpm::PostgresBackend> server;
        status = kesdpm::PostgresBackend::Create(path, server, error);
        backend = std::move(server);
    } else {
        std::unique_ptr<kesdpm::SqliteBackend> file;
        status = kesdpm::SqliteBackend::Create(path, file, error);
        backend = std::move(file);
    }
    if (status != KES::eOk) return Fail(status, kesdpm::WithoutPasswords(error, path));
    // A store just created has nothing to read, so it starts with an empty content instead of
    // going through ReadAll as Open does.
    m_pState = std::make_unique<kesdpm::StoreState>(path, std::move(backend),
                                                    std::make_unique<kesdpm::StoreContent>());
    m_pOtherSaves->SetPending(false);
    NewGeneration();
    return Succeed();
}

// The store counts as open but has an empty path, so GetPath cannot be used to tell whether a
// store is open; IsOpen does that.
void CKesDPMManager::OpenInMemory() {
    m_pState = std::make_unique<kesdpm::StoreState>(std::string(),
                                                    std::make_unique<kesdpm::MemoryBackend>(),
                                                    std::make_unique<kesdpm::StoreContent>());
    m_pOtherSaves->SetPending(false);
    NewGeneration();
    Succeed();
}

// Nothing is saved here, so SaveWork has to come first if the work is to be kept. Calling it with
// no store open is harmless and also clears the thread's last error.
void CKesDPMManager::Close() {
    m_pState = std::make_unique<kesdpm::StoreState>();
    m_pOtherSaves->SetPending(false);
    NewGeneration();
    Succeed();
}

bool CKesDPMManager::IsOpen() const { return m_pState->IsOpen(); }

const std::string& CKesDPMManager::GetPath() const { return m_pState->Path(); }

ErrorStatus CKesDPMManager::LoadDocument(const std::string& json, DuplicateKeys duplicates) {
    if (!m_pState->IsOpen()) return Fail(KES::eNoStore, "no store is open");
    std::string error;
    // The document is parsed completely before ReplaceContent, so one that is refused leaves the
    // present content alone. Path and backend stay the same; the loaded content reaches the
    // backend through SaveWork.
    std::unique_ptr<kesdpm::StoreContent> content =
        kesdpm::ParseStoreDocument(json, error, duplicates == DuplicateKeys::Refused);
    if (!content) return Fail(KES::eBadDocument, error);
    m_pState->ReplaceContent(std::move(content));
    NewGeneration();
    return Succeed();
}

ErrorStatus CKesDPMManager::LoadDocumentFile(int fd, DuplicateKeys duplicates) {
    if (!m_pState->IsOpen()) return Fail(KES::eNoStore, "no store is open");
    std::string error;
    std::unique_ptr<kesdpm::StoreContent> content =
        kesdpm::ParseStoreDocumentFile(fd, error, duplicates == DuplicateKeys::Refused);
    // As in LoadDocument, a null content means refusal and the old one is kept. The descriptor is
    // not closed here.
    if (!content) return Fail(KES::eBadDocument, error);
    m_pState->ReplaceContent(std::move(content));
    NewGeneration();
    return Succeed();
}

ErrorStatus CKesDPMManager::GetHistory(const CKesDPMHistoryQuery& query,
                                       std::vector<CKesDPMHistoryEntry>& entries) {
    entries.clear();
    if (!m_pState->IsOpen()) return Fail(KES::eNoStore, "no store is open");
    CKesDPMHistoryQuery asked = query;
    // The text is read from `query` and written to `asked`, so input and output are different
    // strings and the message can still quote what the caller wrote. An empty `since` skips the
    // check and goes to the backend empty.
    if (!asked.since.empty() && !NormalizeHistoryTime(query.since, asked.since)) {
        return Fail(KES::eInvalid, "'" + query.since + "' is no time such as 2027-01-03T06:24:47Z");
    }
    // Our GUIDs are written in one form; a record with another keeps the spelling it has.
    CString canonical;
    // A GUID given in braces or upper case is looked up without braces and in lower case. When
    // CanonicalGuid refuses the text, asked.guid keeps the copy made from `query`.
    if (kesdpm::CanonicalGuid(query.guid, canonical)) asked.guid = canonical;
    std::string error;
    const ErrorStatus status = m_pState->Backend()->ReadHistory(asked, entries, error);
    if (status != KES::eOk) return Fail(status, error, LastCause(*m_pState));
    return Succeed();
}

ErrorStatus CKesDPMManager::PruneHistory(const std::string& before, long long& pruned) {
    pruned = 0;
    if (!m_pState->IsOpen()) return Fail(KES::eNoStore, "no store is open");
    std::string normalized;
    // There is no exception for an empty text as in GetHistory: the limit of a deletion has to
    // pass as a time before the backend is asked. `pruned` is already 0 for the early returns.
    if (!NormalizeHistoryTime(before, normalized)) {
        return Fail(KES::eInvalid, "'" + before + "' is no date such as 2027-01-03");
    }
    std::string error;
    const ErrorStatus status = m_pState->Backend()->PruneHistory(normalized, pruned, error);
    if (status != KES::eOk) return Fail(status, error, LastCause(*m_pState));
    return Succeed();
}

void CKesDPMManager::SetSaveAction(CKesDPMHistoryAction action, const CString& guid) {
    m_pState->SetSaveAction(action, guid);
}

void CKesDPMManager::ForgetSaveActions() { m_pState->ForgetSaveActions(); }

ErrorStatus CKesDPMManager::DumpDocumentWithHistory(std::string& json) {
    json.clear();
    std::ostringstream text;
    const ErrorStatus status = DumpDocumentWithHistory(text);
    // The text is handed over only after success, so a failure leaves `json` empty and not half
    // written.
    if (status == KES::eOk) json = std::move(text).str();
    return status;
}

ErrorStatus CKesDPMManager::DumpDocumentWithHistory(std::ostream& out) {
    const kesdpm::StoreContent& content = m_pState->Content();
    // A content loaded from a document that carried its history is dumped with that history; the
    // backend's is then not read.
    if (content.m_bHasLoadedHistory) {
        kesdpm::WriteStoreDocument(content, &content.m_loadedHistory, out);
        return Succeed();
    }
    std::vector<CKesDPMHistoryEntry> history;
    if (m_pState->IsOpen()) {
        const ErrorStatus status = GetHistory(CKesDPMHistoryQuery{}, history);
        // GetHistory has already recorded status, message and cause, and a second Fail without the
        // cause would wipe it. Nothing has been written to `out` at this point.
        if (status != KES::eOk) return status;
    }
    // Without an open store this is an empty history, which is still passed as a pointer;
    // DumpDocument passes null to write no history at all.
    kesdpm::WriteStoreDocument(content, &history, out);
    return Succeed();
}

std::string CKesDPMManager::DumpDocument() const {
    return kesdpm::DumpStoreDocument(m_pState->Content());
}

void CKesDPMManager::DumpDocument(std::ostream& out) const {
    kesdpm::WriteStoreDocument(m_pState->Content(), nullptr, out);
}

// The reference leads into the calling thread's own status: its next reporting call changes the
// text, so copy it to keep it. A failure on another thread is not seen here.
const std::string& CKesDPMManager::GetLastError() const { return ThreadStatus().message; }

KES::ErrorStatus CKesDPMManager::GetLastStatus() const { return ThreadStatus().status; }

kesdpm::ServerCause CKesDPMManager::GetLastCause() const { return ThreadStatus().cause; }
