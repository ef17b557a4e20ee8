#pragma once
// The store in a schema of a PostgreSQL database, shared by many programs at once. Every
// record carries the version it was last written with; a save writes only what changed and
// only over the versions it read, so that programs changing different materials all save
// and none overwrites another's work unseen.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "server/ServerReader.h"
#include "StoreBackend.h"

namespace kesdpm {

class ServerConnection;

class PostgresBackend final : public StoreBackend {
public:
    // Connects and checks that the schema holds a store of ours. eNotFound: the database
    // has no such schema yet (nothing was written).
    static KES::ErrorStatus Open(const std::string& uri, std::unique_ptr<PostgresBackend>& out,
                                 std::string& error);
    // For a database without the schema: the schema is made, whole, with the first Write;
    // eExists when it is there already.
    static KES::ErrorStatus Create(const std::string& uri, std::unique_ptr<PostgresBackend>& out,
                                   std::string& error);
    ~PostgresBackend() override;

    KES::ErrorStatus ReadAll(StoreContent& content, std::string& error) override;
    KES::ErrorStatus Write(const ChangeSet& changes, SaveStats& stats, std::string& error) override;
    bool NeedsWholeContent() const override { return m_bCreating; }
    bool CanReadAgain() const override { return true; }
    void AttachContent(StoreContent& content) override;
    bool HasOtherSaves() override;
    ServerCause LastCause() const override { return m_eCause; }
    KES::ErrorStatus ReadHistory(const CKesDPMHistoryQuery& query,
                                 std::vector<CKesDPMHistoryEntry>& entries,
                                 std::string& error) override;
    KES::ErrorStatus PruneHistory(const std::string& before, long long& pruned,
                                  std::string& error) override;

private:
    PostgresBackend(std::string shown, std::unique_ptr<ServerConnection> connection);
    // What lay behind `e`, once its transaction is rolled back; a server that ended the
    // session is asked at once whether it restarted (which leaves a fresh connection).
    ServerCause CauseOf(const ServerError& e);
    // Takes a range of ids for new objects from the server.
    bool TakeIds(int& first, int& count);
    // Takes the store's save lock and checks the counters this save depends on.
    void LockForSave(bool whole);
    // A connection that was lost (or found broken) is made again before the next statement.
    void EnsureConnected();
    // The records the content left out as damaged keep their rows, and with them names no one
    // can see: a save must not be refused such a name for a material it writes.
    void ReleaseNamesOfLeftOut(const StoreContent& content);
    // Straight to the server, the session hears of every save of ours (each save notifies);
    // through a pooler it cannot, and the save counter is asked instead.
    void Listen();
    // The notifications that arrived, without waiting: whether one is of another save.
    bool HeardOtherSave();
    // The save counter, at most once a second: whether it moved past ours.
    bool PolledOtherSave();

    std::string m_strShown;  // the address without its password, for messages
    std::unique_ptr<ServerConnection> m_pConn;
    bool m_bCreating = false;
    // The store keeps a history (one of format 1 has none until its owner opens it).
    bool m_bHistory = true;
    bool m_bReconnect = false;  // the last statement lost the connection
    ServerCause m_eCause = ServerCause::eNone;
    long long m_nGeneration = 0;  // the store's save counter as last read or written; -1: unknown
    long long m_nEpoch = 0;       // how many times its whole content was replaced
    KnownRecords m_known;
    int m_nListening = 0;        // the session that LISTENs; 0: none
    bool m_bHeardOther = false;  // a notification of another save came
    std::chrono::steady_clock::time_point m_lastPoll;
    std::vector<int> m_freeRanges;  // first ids of ranges taken and not yet given, highest first
    int m_nRangesAsked = 1;         // how many ranges the next request takes
    // What the id sources given to contents reach; a content may outlive the backend.
    std::shared_ptr<PostgresBackend*> m_pSelf;
};

}  // namespace kesdpm
