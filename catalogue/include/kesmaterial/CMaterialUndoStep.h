#pragma once
/// @file
/// What one command did to the user lists of a catalogue, to take it back and do it again.

#include <memory>
#include <vector>

#include "kesmaterial/CatalogueExport.h"

class CMaterialLibItem;
class CMaterialTypeItem;

/// What one command of the library dialog did to the user lists, so that it can be taken
/// back and done again: the materials it made, removed, moved or gave new values, each with
/// its place in its type's user list before and after, and the values before and after
/// where it changed them.
///
/// @code
/// CMaterialUndoStep step;
/// step.NoteBefore(type, item, true);   // a material the command changes; true: its values
/// ... the command, removing only with DeleteUndoable ...
/// step.NoteAdded(type, made);          // a material the command made
/// step.NoteAfter();
/// step.Undo(); step.Redo(); ...        // in the order of the commands, last first to undo
/// @endcode
///
/// The materials themselves are kept: a removed one stays with its type (Delete keeps a
/// saved one for the next Save, DeleteUndoable sets a new one aside), and comes back as the
/// same object, with its GUID and its record, so that a Save after an undo writes only what
/// the list then shows. Steps are undone last first and done again first first; applied in
/// any other order, the places they put materials back at are not the ones the user saw.
///
/// The step points into its catalogue (types and materials, not owned) and owns only copies
/// of values. A successful Save lets go of the deleted materials a step holds: a catalogue's
/// steps are dropped when it saves (the library dialog closes then), and when the catalogue
/// they point into is replaced (a merge).
class KESMATERIAL_API CMaterialUndoStep {
public:
    CMaterialUndoStep();  ///< A step that notes nothing yet.
    CMaterialUndoStep(const CMaterialUndoStep&) = delete;
    CMaterialUndoStep& operator=(const CMaterialUndoStep&) = delete;
    ~CMaterialUndoStep();  ///< Drops its copies of values; the materials stay their types'.

    /// Before the command: a material it may move, remove or (bValues) change the values of.
    /// The type's order flag is noted with it.
    void NoteBefore(CMaterialTypeItem& type, CMaterialLibItem& item, bool bValues);
    /// After the command: a material it made and added to the type's user list.
    void NoteAdded(CMaterialTypeItem& type, CMaterialLibItem& item);
    /// After the command: where every noted material is now, and its values.
    void NoteAfter();
    /// Whether the command changed nothing: no material's place, no values, no new one.
    bool IsEmpty() const;

    /// Puts the user lists back as they were before the command.
    void Undo();
    /// Puts the user lists back as they were after the command.
    void Redo();

    /// Every material of the step (each once), for the caller to bring its view in line.
    std::vector<CMaterialLibItem*> Materials() const;

private:
    struct Entry {
        CMaterialTypeItem* pType = nullptr;
        CMaterialLibItem* pItem = nullptr;
        int nIndexBefore = -1;  // in the user list; -1: not in it
        int nIndexAfter = -1;
        std::unique_ptr<CMaterialLibItem> pValuesBefore;  // null: the values are not the step's
        std::unique_ptr<CMaterialLibItem> pValuesAfter;
    };
    struct TypeOrder {
        CMaterialTypeItem* pType = nullptr;
        bool bBefore = false;
        bool bAfter = false;
    };
    void NoteType(CMaterialTypeItem& type);
    void Apply(bool bAfter);

    std::vector<Entry> m_entries;
    std::vector<TypeOrder> m_types;
};
