#include "server/PostgresBackend.h"

#include <algorithm>
#include <climits>

#include "server/ServerAddress.h"
#include "server/ServerHistory.h"
#include "server/ServerSchema.h"
#include "server/ServerSql.h"
#include "server/ServerWriter.h"
#include "kesdpm/StoreLocation.h"

namespace kesdpm {
namespace {

// New object ids come from the server in ranges of this many (the object_ids sequence's
// step), one range per program at a time, so that programs adding at once never pick the
// same id.
constexpr int kIdRange = 64;
// The most ranges one request takes (bench/README.md, (k)).
constexpr int kMostRangesAsked = 256;
// Every save of every store of the database is told on this channel, as "SCHEMA GENERATION".
constexpr char kSavesChannel[] = "kesmaterial_saves";
// Without notifications the save counter is asked at most this often.
constexpr auto kPollInterval = std::chrono::seconds(1);

}  // namespace

PostgresBackend::PostgresBackend(std::string shown, std::unique_ptr<ServerConnection> connection)
    : m_strShown(std::move(shown)), m_pConn(std::move(connection)) {}

PostgresBackend::~PostgresBackend() = default;

KES::ErrorStatus PostgresBackend::Open(const std::string& uri,
                                       std::unique_ptr<PostgresBackend>& out, std::string& error) {
    const std::string shown = ShownLocation(uri);
    out.reset();
    try {
        std::unique_ptr<PostgresBackend> backend(new PostgresBackend(shown, ConnectToServer(uri)));
        ServerConnection& conn = *backend->m_pConn;
        const StoreTablesFound found = FindStoreTables(conn);
        if (!found.schema) {
            error = "no store at '" + shown + "' yet (the database has no schema \"" +
                    conn.Schema() + "\")";
            return KES::eNotFound;
        }
        const KES::ErrorStatus status = CheckStoreTables(conn, found, shown, error);
        if (status != KES::eOk) return status;
        backend->m_bHistory = AddMissingServerRules(conn, found.history);
        out = std::move(backend);
    } catch (const ServerError& e) {
        error = "cannot open store '" + shown + "': " + e.message;
        return e.status;
    }
    return KES::eOk;
}

KES::ErrorStatus PostgresBackend::Create(const std::string& uri,
                                         std::unique_ptr<PostgresBackend>& out,
                                         std::string& error) {
    const std::string shown = ShownLocation(uri);
    out.reset();
    try {
        std::unique_ptr<PostgresBackend> backend(new PostgresBackend(shown, ConnectToServer(uri)));
        if (SchemaExists(*backend->m_pConn)) {
            error = "cannot create store '" + shown + "': the database has a schema \"" +
                    backend->m_pConn->Schema() + "\" already";
            return KES::eExists;
        }
        backend->m_bCreating = true;
        out = std::move(backend);
    } catch (const ServerError& e) {
        error = "cannot create store '" + shown + "': " + e.message;
        return e.status;
    }
    return KES::eOk;
}

void PostgresBackend::AttachContent(StoreContent& content) {
    if (!m_pSelf) m_pSelf = std::make_shared<PostgresBackend*>(this);
    // A new content (a loaded document, say) may hold any ids: it starts on fresh ranges.
    m_freeRanges.clear();
    m_nRangesAsked = 1;
    content.SetIdSource([self = std::weak_ptr<PostgresBackend*>(m_pSelf)](int& first, int& count) {
        const auto backend = self.lock();
        return backend != nullptr && (*backend)->TakeIds(first, count);
    });
}

bool PostgresBackend::TakeIds(int& first, int& count) {
    if (m_bCreating || !m_pConn->IsConnected()) return false;
    if (m_freeRanges.empty()) {
        // Inside a save's transaction the sequence still answers: its values are never given
        // twice. A program that keeps asking (an import of thousands) gets ever more ranges
        // at once, so that its ids cost a few round trips, not one per range.
        try {
            const ServerResult next = m_pConn->Run(
                "SELECT nextval($1::regclass) FROM generate_series(1, $2)",
                Params().Add(m_pConn->Qualified("object_ids")).Add(m_nRangesAsked), true);
            for (int row = PQntuples(next.get()) - 1; row >= 0; --row) {
                const long long last = Int8(next.get(), row, 0);
                if (last < kIdRange || last > INT_MAX) return false;
                m_freeRanges.push_back(static_cast<int>(last - kIdRange + 1));
            }
        } catch (const ServerError&) {
            return false;
        }
        m_nRangesAsked = std::min(2 * m_nRangesAsked, kMostRangesAsked);
        if (m_freeRanges.empty()) return false;
    }
    first = m_freeRanges.back();  // the lowest: the rows came in ascending order
    m_freeRanges.pop_back();
    count = kIdRange;
    return true;
}

void PostgresBackend::EnsureConnected() {
    if (!m_bReconnect && m_pConn->IsConnected()) return;
    m_pConn->Reconnect();
    m_bReconnect = false;
}

ServerCause PostgresBackend::CauseOf(const ServerError& e) {
    if (e.status != KES::eUnreachable) return ServerCause::eNone;
    if (e.connecting) return ServerCause::eConnectFailed;
    if (!e.serverEnded) return ServerCause::eConnectionLost;
    // The server said it ends the session: an administrator's command, or its shutdown. A
    // reconnect tells which, for a server started anew has another start time; the server
    // machine answered a moment ago, so a connect that fails fails fast.
    const std::string before = m_pConn->ServerStart();
    try {
        m_pConn->Reconnect();
    } catch (const ServerError&) {
        return ServerCause::eConnectFailed;
    }
    m_bReconnect = false;
    return m_pConn->ServerStart() != before ? ServerCause::eServerRestarted
                                            : ServerCause::eConnectionLost;
}

KES::ErrorStatus PostgresBackend::ReadAll(StoreContent& content, std::string& error) {
    m_eCause = ServerCause::eNone;
    try {
        EnsureConnected();
        // Before the read: a save after it is heard of, and one before it is in it.
        Listen();
        m_bHeardOther = false;
        ServerReader reader(*m_pConn, content);
        reader.ReadAll();
        m_nGeneration = reader.Generation();
        m_nEpoch = reader.Epoch();
        m_known = std::move(reader.Known());
    } catch (const ServerError& e) {
        if (e.status == KES::eUnreachable) m_bReconnect = true;
        m_pConn->Rollback();
        m_eCause = CauseOf(e);
        error = "cannot read store '" + m_strShown + "': " + e.message;
        switch (e.status) {
            case KES::eBadFile:
            case KES::eReadOnly:
            case KES::eNoRight:
            case KES::eUnreachable:
            case KES::eBusy:
            case KES::eCancelled:
                return e.status;
            default:
                return KES::eIoError;
        }
    }
    return KES::eOk;
}

void PostgresBackend::LockForSave(bool whole) {
    // The store's save lock: every save locks the epoch and the save counter first, in
    // that order, and holds both to its commit. Saves take turns, and nothing else they
    // lock can make two of them wait on each other. A load (a whole new content) replaces
    // what this program read and nothing else: any save since refuses it. Other saves only
    // refuse to follow a load.
    const ServerResult meta = m_pConn->Run(
        "SELECT value FROM {S}.meta WHERE key IN ('epoch', 'generation') ORDER BY key FOR UPDATE",
        {}, true);
    if (PQntuples(meta.get()) != 2) ThrowServer(KES::eBadFile, "the store has no save counter");
    if (Int8(meta.get(), whole ? 1 : 0, 0) != (whole ? m_nGeneration : m_nEpoch)) {
        ThrowConflict(whole ? "the store was changed by another program since it was read"
                            : "the whole store was replaced by another program since it was read");
    }
}

void PostgresBackend::ReleaseNamesOfLeftOut(const StoreContent& content) {
    std::string ids;
    for (const StoreContent::LeftOut& left : content.Damaged()) {
        if (!left.removed) ids += (ids.empty() ? "" : ",") + std::to_string(left.record.id);
    }
    if (ids.empty()) return;
    // Only rows that still hold a name are written (and locked).
    m_pConn->Run(
        "UPDATE {S}.serials SET user_name = NULL WHERE id = ANY($1::integer[]) "
        "AND user_name IS NOT NULL",
        Params().Add("{" + ids + "}"));
}

KES::ErrorStatus PostgresBackend::Write(const ChangeSet& changes, SaveStats& stats,
                                        std::string& error) {
    const std::string failed = "cannot save store '" + m_strShown + "': ";
    // Only a connection lost once COMMIT has gone out leaves the outcome open; before it, the
    // server rolls the transaction back (a workstation whose session the server ended while
    // it was stopped in the middle of its save).
    bool committing = false;
    m_eCause = ServerCause::eNone;
    try {
        EnsureConnected();
        ServerWriter writer(*m_pConn, m_known,
                            changes.replaceAll != nullptr ? changes.replaceAll : changes.content);
        m_pConn->Run("BEGIN");
        if (m_bCreating)
            writer.CreateTables();
        else
            LockForSave(changes.replaceAll != nullptr);
        if (changes.replaceAll == nullptr && changes.content != nullptr)
            ReleaseNamesOfLeftOut(*changes.content);
        writer.Apply(changes);
        const ServerResult bumped = m_pConn->Run(
            "UPDATE {S}.meta SET value = value + 1 WHERE key = 'generation' RETURNING value", {},
            true);
        long long generation = Int8(bumped.get(), 0, 0);
        if (m_bHistory || m_bCreating) {
            WriteServerHistory(*m_pConn, changes);
            if (changes.loadedHistory != nullptr) {
                const ServerResult moved =
                    m_pConn->Run("SELECT value FROM {S}.meta WHERE key = 'generation'", {}, true);
                generation = Int8(moved.get(), 0, 0);
            }
        }
        // Delivered with the commit, to every program that listens.
        m_pConn->Run(
            "SELECT pg_notify($1, $2)",
            Params().Add(kSavesChannel).Add(m_pConn->Schema() + " " + std::to_string(generation)));
        committing = true;
        m_pConn->Run("COMMIT");
        // From here the save is in the store.
        if (writer.Replaced()) {
            m_known.clear();
            m_nEpoch = writer.Epoch();
        }
        for (int id : writer.Gone()) m_known.erase(id);
        for (const auto& [id, written] : writer.Written()) m_known[id] = written;
        // Saves of others between the read and this one stay unseen: a later load must
        // refuse, for it would drop them.
        m_nGeneration = writer.Replaced() || generation == m_nGeneration + 1 ? generation : -1;
        if (m_bCreating) m_bHistory = true;
        m_bCreating = false;
        stats = CountChanges(changes);
    } catch (const ServerError& e) {
        const bool unknown =
            committing &&
            (PQtransactionStatus(m_pConn->Get()) == PQTRANS_UNKNOWN || !m_pConn->IsConnected());
        // Whatever libpq still thinks of it, the connection is not to be trusted again.
        if (e.status == KES::eUnreachable) m_bReconnect = true;
        m_pConn->Rollback();
        // A save whose outcome is open is not followed by a reconnect here: reopening shows it.
        m_eCause = unknown ? ServerCause::eConnectionLost : CauseOf(e);
        error = failed + e.message;
        if (unknown && e.status == KES::eUnreachable) {
            error += " (the server may or may not have taken the save: reopen the store to see)";
        }
        if (m_bCreating && e.message.find("already exists") != std::string::npos) {
            error = "another program made a store at '" + m_strShown + "' meanwhile";
            return KES::eExists;
        }
        return e.status == KES::eBadFile ? KES::eIoError : e.status;
    }
    return KES::eOk;
}

void PostgresBackend::Listen() {
    if (m_pConn->IsPooled() || !m_pConn->IsConnected()) return;
    if (m_nListening == m_pConn->Session()) return;
    try {
        m_pConn->Run("LISTEN kesmaterial_saves");
        m_nListening = m_pConn->Session();
    } catch (const ServerError&) {
        m_pConn->Rollback();
        m_nListening = 0;  // the counter is asked instead
    }
}

bool PostgresBackend::HeardOtherSave() {
    PGconn* conn = m_pConn->Get();
    // Reads what the socket holds and returns: no round trip.
    if (PQconsumeInput(conn) == 0) {
        m_nListening = 0;
        return false;
    }
    const std::string prefix = m_pConn->Schema() + " ";
    while (PGnotify* notify = PQnotifies(conn)) {
        const std::string_view payload = notify->extra != nullptr ? notify->extra : "";
        if (payload.substr(0, prefix.size()) == prefix &&
            std::atoll(std::string(payload.substr(prefix.size())).c_str()) > m_nGeneration)
            m_bHeardOther = true;
        PQfreemem(notify);
    }
    return m_bHeardOther;
}

bool PostgresBackend::PolledOtherSave() {
    const auto now = std::chrono::steady_clock::now();
    if (m_bHeardOther || now - m_lastPoll < kPollInterval) return m_bHeardOther;
    m_lastPoll = now;
    try {
        const ServerResult counter =
            m_pConn->Run("SELECT value FROM {S}.meta WHERE key = 'generation'", {}, true);
        if (PQntuples(counter.get()) == 1 && Int8(counter.get(), 0, 0) != m_nGeneration)
            m_bHeardOther = true;
        return m_bHeardOther;
    } catch (const ServerError& e) {
        if (e.status == KES::eUnreachable) m_bReconnect = true;
        m_pConn->Rollback();
        return false;
    }
}

bool PostgresBackend::HasOtherSaves() {
    // A save of ours that landed on top of others' left the counter unknown.
    if (m_nGeneration < 0) return true;
    // A lost connection is made again by the next read or save, not by a look.
    if (m_bCreating || m_bReconnect || !m_pConn->IsConnected()) return false;
    if (m_nListening == m_pConn->Session()) return HeardOtherSave();
    return PolledOtherSave();
}

}  // namespace kesdpm

namespace kesdpm {

KES::ErrorStatus PostgresBackend::ReadHistory(const CKesDPMHistoryQuery& query,
                                              std::vector<CKesDPMHistoryEntry>& entries,
                                              std::string& error) {
    entries.clear();
    m_eCause = ServerCause::eNone;
    if (m_bCreating || !m_bHistory) return KES::eOk;
    try {
        EnsureConnected();
        entries = ReadServerHistory(*m_pConn, query);
    } catch (const ServerError& e) {
        if (e.status == KES::eUnreachable) m_bReconnect = true;
        m_pConn->Rollback();
        m_eCause = CauseOf(e);
        error = "cannot read the history of store '" + m_strShown + "': " + e.message;
        return e.status == KES::eBadFile ? KES::eIoError : e.status;
    }
    return KES::eOk;
}

KES::ErrorStatus PostgresBackend::PruneHistory(const std::string& before, long long& pruned,
                                               std::string& error) {
    pruned = 0;
    m_eCause = ServerCause::eNone;
    const std::string failed = "cannot prune the history of store '" + m_strShown + "': ";
    if (m_bCreating || !m_bHistory) {
        error = failed + "the store keeps no history yet";
        return KES::eInvalid;
    }
    try {
        EnsureConnected();
        long long generation = 0;
        pruned = PruneServerHistory(*m_pConn, before, generation);
        // The content read stays current when nobody else saved in between.
        if (generation == m_nGeneration + 1) m_nGeneration = generation;
    } catch (const ServerError& e) {
        if (e.status == KES::eUnreachable) m_bReconnect = true;
        m_pConn->Rollback();
        m_eCause = CauseOf(e);
        error = failed + e.message;
        return e.status == KES::eBadFile ? KES::eIoError : e.status;
    }
    return KES::eOk;
}

}  // namespace kesdpm
