#pragma once
// The manager's state: the content, where it is persisted, and what is pending.

#include <memory>
#include <string>

#include "StoreBackend.h"
#include "StoreContent.h"

namespace kesdpm {

class StoreState {
public:
    StoreState();  // empty and not open
    StoreState(std::string path, std::unique_ptr<StoreBackend> backend,
               std::unique_ptr<StoreContent> content);
    ~StoreState();

    bool IsOpen() const { return m_pBackend != nullptr; }
    const std::string& Path() const { return m_strPath; }
    StoreContent& Content() { return *m_pContent; }
    const StoreContent& Content() const { return *m_pContent; }
    void ReplaceContent(std::unique_ptr<StoreContent> content);

    // Every change since the last successful save.
    ChangeSet CollectChanges() const;
    // Writes the pending changes; on success they are no longer pending. `wrote` tells
    // whether there was anything to write.
    KES::ErrorStatus Save(SaveStats& stats, bool& wrote, std::string& error);

private:
    void MarkSaved();

    std::string m_strPath;
    std::unique_ptr<StoreBackend> m_pBackend;  // null: not open
    std::unique_ptr<StoreContent> m_pContent;
};

}  // namespace kesdpm
