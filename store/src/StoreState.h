#pragma once
// The manager's state: the content, where it is persisted, and what is pending.

#include <memory>
#include <optional>
#include <string>

#include "StoreBackend.h"
#include "HistoryDiff.h"
#include "StoreContent.h"

namespace kesdpm {

class StoreState {
public:
    StoreState();  // empty and not open
    StoreState(std::string path, std::unique_ptr<StoreBackend> backend,
               std::unique_ptr<StoreContent> content);
    ~StoreState();

    bool IsOpen() const { return m_pBackend != nullptr; }
    // The persistence of the open store; a test wraps it to watch or fail what it is asked.
    std::unique_ptr<StoreBackend>& Backend() { return m_pBackend; }
    const std::string& Path() const { return m_strPath; }
    StoreContent& Content() { return *m_pContent; }
    const StoreContent& Content() const { return *m_pContent; }
    // The content, shared with the stamps that keep it alive.
    const std::shared_ptr<StoreContent>& SharedContent() const { return m_pContent; }
    void ReplaceContent(std::unique_ptr<StoreContent> content);

    // Drops every change not yet saved; false when there was none.
    bool Discard();
    // Reads the content again from the backend. On failure the content stays and every
    // save is refused until a reload succeeds: the backend may have taken the file's newer
    // state as the one saves build on.
    KES::ErrorStatus Reload(std::string& error);
    // The backend can read the content again (a file does; a store in memory does not).
    bool CanReload() const { return m_pBackend != nullptr && m_pBackend->CanReadAgain(); }

    // Something a save would write, or a failed reload that saves wait for.
    bool HasUnsavedWork() const;
    bool ReloadNeeded() const { return m_bReloadNeeded; }

    // Every change since the last successful save.
    ChangeSet CollectChanges() const;
    // Writes the pending changes; on success they are no longer pending. `wrote` tells
    // whether there was anything to write.
    KES::ErrorStatus Save(SaveStats& stats, bool& wrote, std::string& error);

    // What the next successful save's history entries call what it did (an import, a
    // restore), for one material or, with an empty GUID, for all; without one each entry
    // says what the save did to its material.
    void SetSaveAction(CKesDPMHistoryAction action, const CString& guid) {
        if (guid.IsEmpty())
            m_saveActions.all = action;
        else
            m_saveActions.byGuid.emplace_back(guid, action);
    }
    void ForgetSaveActions() { m_saveActions = SaveActions{}; }

private:
    void MarkSaved();

    std::string m_strPath;
    std::unique_ptr<StoreBackend> m_pBackend;  // null: not open
    std::shared_ptr<StoreContent> m_pContent;
    // The content as last read or saved, while LoadDocument's replacement is not saved.
    std::shared_ptr<StoreContent> m_pSavedContent;
    bool m_bReloadNeeded = false;
    SaveActions m_saveActions;
};

}  // namespace kesdpm
