#pragma once
// The library dialog's undo and redo: each command since the dialog opened, with what it
// did to the catalogue (CMaterialUndoStep) and where the tree and the page stood before
// and after it.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "kesmaterial/CMaterialUndoStep.h"

class CMaterialLibItem;
class CMaterialTypeItem;

namespace kesmaterial::ui {

// The selection and the page of the dialog, by the catalogue's objects; the tree's nodes
// are made again by a command, so they are found again from these.
struct LibraryView {
    enum class Node { None, SystemRoot, UserRoot, Type, Material };
    Node eNode = Node::None;
    bool bUserSide = false;  // Type and Material: under the user root
    CMaterialTypeItem* pType = nullptr;
    CMaterialLibItem* pItem = nullptr;
    // What the page shows; it keeps a material while a type node is selected.
    CMaterialTypeItem* pPageType = nullptr;
    CMaterialLibItem* pPageItem = nullptr;
};

struct LibraryCommand {
    std::unique_ptr<CMaterialUndoStep> pStep;
    LibraryView before;
    LibraryView after;
    // The edit command: undone or done again, it is one more rename for the host's lists.
    bool bEdit = false;
};

class LibraryUndoHistory {
public:
    // A command just done; what could be done again is gone.
    void Push(LibraryCommand command) {
        m_commands.resize(m_nDone);
        m_commands.push_back(std::move(command));
        m_nDone = m_commands.size();
    }
    bool CanUndo() const { return m_nDone > 0; }
    bool CanRedo() const { return m_nDone < m_commands.size(); }
    // The command to undo, which is then the first to do again; null when there is none.
    LibraryCommand* TakeUndo() { return CanUndo() ? &m_commands[--m_nDone] : nullptr; }
    LibraryCommand* TakeRedo() { return CanRedo() ? &m_commands[m_nDone++] : nullptr; }
    // The catalogue the commands worked on is gone (a merge gave the dialog another one).
    void Clear() {
        m_commands.clear();
        m_nDone = 0;
    }

private:
    std::vector<LibraryCommand> m_commands;
    std::size_t m_nDone = 0;  // the first m_nDone commands are done
};

}  // namespace kesmaterial::ui
