// The library dialog's exchange of user materials: the context menu of the user root and
// its type nodes, export into a materials file or CSV, and import with the merge by GUID
// into the dialog's catalogue.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "kes/ui/FileDialog.h"
#include "kes/ui/Menu.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/CMaterialUndoStep.h"
#include "kesmaterial/exchange/MaterialsCsv.h"
#include "kesmaterial/exchange/MaterialsExport.h"
#include "kesmaterial/exchange/MaterialsJson.h"
#include "kesmaterial/exchange/MaterialsMerge.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "ImportRefusalText.h"
#include "LibraryUndoHistory.h"
#include "LibraryDialogTexts.h"
#include "kes/ui/GlobalWinTypes.h"

namespace ex = kesmaterial::exchange;
using namespace kesmaterial::ui;

namespace {

// Long lists end after this many lines, with how many there are.
constexpr std::size_t kMaxListed = 12;

// True when the last four characters are ".csv" in any case, so "Pipes.CSV" counts. A path shorter
// than four characters gives a negative start and is refused before Mid sees it. Both export and
// import choose their format with this test, and every other ending is handled as JSON.
bool IsCsvPath(const CString& strPath) {
    const int dot = strPath.GetLength() - 4;
    if (dot < 0) return false;
    CString ext = strPath.Mid(dot);
    return ext.CompareNoCase(u".csv") == 0;
}

// Each line is preceded by a line break, so the result can be put straight behind a heading, and
// an empty list adds nothing. With 15 lines the first 12 appear, followed by a closing text given
// the full count, 15, not the 3 left out. Exactly 12 lines get no closing text.
CString Listed(const std::vector<CString>& lines) {
    CString text;
    for (std::size_t i = 0; i < lines.size() && i < kMaxListed; ++i) {
        text += u"\n";
        text += lines[i];
    }
    if (lines.size() > kMaxListed) {
        CString more;
        more.Format(kListedCountFormat, static_cast<int>(lines.size()));
        text += more;
    }
    return text;
}

// One conflict as a line for the user.
CString ConflictLine(const ex::MergeConflict& conflict) {
    CString line;
    if (conflict.eKind == ex::MergeConflict::Kind::Changed) {
        // Only Changed has a wording of its own; any other kind is reported as a name already
        // taken.
        line.Format(kImportChangedFormat, conflict.strType, conflict.strName);
    } else {
        line.Format(kImportNameTakenFormat, conflict.strType, conflict.strName);
    }
    return line;
}

// What the import made of a conflict, as the user reads it.
CString ResolutionText(const ex::MergeConflict& conflict) {
    using Resolution = ex::MergeConflict::Resolution;
    CString text;
    // KeptBoth and Renamed are the two outcomes whose text needs the name the material ended up
    // with, so they format strNewName. None leaves the text empty.
    switch (conflict.eResolution) {
        case Resolution::Replaced:
            return kImportReplaced;
        case Resolution::ReplacedByName:
            return kImportReplacedByName;
        case Resolution::SameByName:
            return kImportSameByName;
        case Resolution::Skipped:
            return kImportSkipped;
        case Resolution::KeptBoth:
            text.Format(kImportKeptBothFormat, conflict.strNewName);
            return text;
        case Resolution::Renamed:
            text.Format(kImportRenamedFormat, conflict.strNewName);
            return text;
        case Resolution::None:
            break;
    }
    return text;
}

// The arguments are positional: kImportSummaryFormat must take its numbers in this order, added,
// replaced, renamed, unchanged, skipped.
CString SummaryText(const ex::MergeSummary& s) {
    CString text;
    text.Format(kImportSummaryFormat, s.nAdded, s.nReplaced, s.nRenamed, s.nUnchanged, s.nSkipped);
    return text;
}

bool WriteFile(const CString& strPath, const std::string& bytes) {
    std::ofstream out(strPath.ToUtf8(), std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the result is read: the stream buffers, so a full disk may show only when the
    // last bytes are flushed. Left to the destructor, that failure would go unnoticed and the
    // export would pass as written.
    if (out) out.close();
    return static_cast<bool>(out);
}

// The caller's bytes are assigned only on success. An empty file is no failure here: it gives true
// with no bytes, and the CSV or JSON reader has to judge it.
bool ReadFile(const CString& strPath, std::string& bytes) {
    std::ifstream in(strPath.ToUtf8(), std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    bytes = std::move(buffer).str();
    return true;
}

}  // namespace

void CDlgPipeLibManage::OnRclickTree(NMHDR*, LRESULT* pResult) {
    if (pResult != nullptr) *pResult = 0;
    // ExportMaterials and ImportMaterials use m_pManage without a check of their own, so no menu
    // may open without it.
    if (m_pManage == nullptr) return;
    // The tree has selected the node under the mouse: the user root or a user type node.
    HTREEITEM hSelected = m_treeLib.GetSelectedItem();
    if (hSelected == nullptr) return;
    // Stays null when the user root itself is selected; from there on null stands for "all types".
    CMaterialTypeItem* pType = nullptr;
    if (hSelected != m_hUserRoot) {
        // A user material: its history, where the library can be changed.
        HTREEITEM hParent = m_treeLib.GetParentItem(hSelected);
        if (m_bEdit && hParent != nullptr && m_treeLib.GetParentItem(hParent) == m_hUserRoot) {
            CMaterialTypeItem* pOwner = TypeOf(hParent);
            CMaterialLibItem* pItem = MaterialOf(hSelected);
            if (pOwner == nullptr || pItem == nullptr) return;
            CMenu menu;
            menu.CreatePopupMenu();
            menu.AppendMenu(MF_STRING, kCmdHistory, kMenuHistory);
            CRect rc;
            m_treeLib.GetItemRect(hSelected, rc, TRUE);
            m_treeLib.ClientToScreen(rc);
            // With TPM_RETURNCMD the call returns the chosen command, or 0 when the menu is
            // dismissed, and sends no WM_COMMAND. The command therefore has to be carried out
            // here.
            if (menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, rc.left, rc.bottom, this) ==
                kCmdHistory)
                ShowHistory(pOwner, pItem);
            return;
        }
        // Turns away whatever is not directly below the user root: the system side, and in browse
        // mode the user materials too, since the branch above takes them only while editing.
        if (hParent != m_hUserRoot) return;
        pType = TypeOf(hSelected);
        if (pType == nullptr) return;
    }

    CMenu menu;
    menu.CreatePopupMenu();
    // Offered on a type node only, which is why the kCmdExportType case below can count on a type.
    if (pType != nullptr) menu.AppendMenu(MF_STRING, kCmdExportType, kMenuExportType);
    menu.AppendMenu(MF_STRING, kCmdExportAll, kMenuExportAll);
    // Browsing changes nothing in the library: export only.
    if (m_bEdit) {
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, kCmdImport, kMenuImport);
        menu.AppendMenu(MF_STRING, kCmdImportSkip, kMenuImportSkip);
        menu.AppendMenu(MF_STRING, kCmdImportReplace, kMenuImportReplace);
        menu.AppendMenu(MF_STRING, kCmdImportRename, kMenuImportRename);
    }
    CRect rc;
    m_treeLib.GetItemRect(hSelected, rc, TRUE);
    m_treeLib.ClientToScreen(rc);
    switch (menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, rc.left, rc.bottom, this)) {
        case kCmdExportType:
            ExportMaterials(pType);
            break;
        case kCmdExportAll:
            ExportMaterials(nullptr);
            break;
        case kCmdImport:
            // The plain import stops at the first sign of conflict and lists what it found; the
            // three commands after it settle conflicts by their own policy.
            ImportMaterials(pType, ex::ConflictPolicy::Fail);
            break;
        case kCmdImportSkip:
            ImportMaterials(pType, ex::ConflictPolicy::Skip);
            break;
        case kCmdImportReplace:
            ImportMaterials(pType, ex::ConflictPolicy::Replace);
            break;
        case kCmdImportRename:
            ImportMaterials(pType, ex::ConflictPolicy::Rename);
            break;
        default:
            break;
    }
}

void CDlgPipeLibManage::ExportMaterials(CMaterialTypeItem* pType) {
    const CString strName =
        pType != nullptr ? pType->GetTypeName() + u".json" : CString(kAllMaterialsFile);
    CFileDialog dlg(FALSE, u"json", strName, OFN_OVERWRITEPROMPT, kFilter, this);
    dlg.SetTitle(kExportTitle);
    if (dlg.DoModal() != IDOK) return;
    const CString strPath = dlg.GetPathName();
    const bool bCsv = IsCsvPath(strPath);
    // A CSV is written for a single type, so an export from the user root must be JSON. This check
    // also covers the dereferences of pType below.
    if (bCsv && pType == nullptr) {
        AfxMessageBox(kCsvNeedsType, MB_OK);
        return;
    }
    const std::string bytes =
        bCsv ? ex::WriteMaterialsCsv(*pType, ex::ExportType(*pType))
             : ex::WriteMaterialsJson(pType != nullptr ? ex::ExportMaterials(*m_pManage, {pType})
                                                       : ex::ExportMaterials(*m_pManage));
    if (!WriteFile(strPath, bytes)) AfxMessageBox(CString(kWriteFailed) + strPath, MB_OK);
}

// pType matters to a CSV only, whose rows are read as materials of that type. A JSON import
// ignores it and is merged into the whole catalogue, even when started from a type node.
void CDlgPipeLibManage::ImportMaterials(CMaterialTypeItem* pType, ex::ConflictPolicy ePolicy) {
    CFileDialog dlg(TRUE, u"json", CString(), OFN_FILEMUSTEXIST, kFilter, this);
    dlg.SetTitle(kImportTitle);
    if (dlg.DoModal() != IDOK) return;
    const CString strPath = dlg.GetPathName();
    const bool bCsv = IsCsvPath(strPath);
    if (bCsv && pType == nullptr) {
        AfxMessageBox(kCsvNeedsType, MB_OK);
        return;
    }
    std::string bytes;
    if (!ReadFile(strPath, bytes)) {
        AfxMessageBox(CString(kReadFailed) + strPath, MB_OK);
        return;
    }
    ex::MaterialsFile file;
    ex::Refusal refusal;
    // The comma operator runs emplace_back first, so that types.back() exists when the CSV reader
    // fills it. Both formats thus end in the same MaterialsFile, and the merge below needs no
    // distinction.
    const bool bRead = bCsv ? (file.types.emplace_back(),
                               ex::ReadMaterialsCsv(bytes, *pType, file.types.back(), refusal))
                            : ex::ReadMaterialsJson(bytes, file, refusal);
    if (!bRead) {
        AfxMessageBox(CString(kImportRefused) + u"\n" + ImportRefusalText(refusal), MB_OK);
        return;
    }

    // A dry run first: the page must let go of nothing, and a refused import leaves the
    // catalogue exactly as it was.
    const ex::MergeReport plan = ex::MergeMaterials(*m_pManage, file, ePolicy, true);
    if (!plan.refusals.empty()) {
        std::vector<CString> lines;
        for (const ex::Refusal& each : plan.refused) lines.push_back(ImportRefusalText(each));
        AfxMessageBox(CString(kImportRefused) + Listed(lines), MB_OK);
        return;
    }
    // Conflicts the chosen policy does not settle end the import here, before anything is changed;
    // the user then picks another import command.
    if (plan.IsRefused(ePolicy)) {
        std::vector<CString> lines;
        for (const ex::MergeConflict& conflict : plan.conflicts)
            lines.push_back(ConflictLine(conflict));
        AfxMessageBox(CString(kImportConflicts) + Listed(lines) + u"\n" + kChoosePolicy, MB_OK);
        return;
    }
    // What the import changes, for an undo: the values of the materials it replaces, and
    // the materials it adds at the end of each type's user list.
    const kesmaterial::ui::LibraryView before = CurrentView();
    auto pStep = std::make_unique<CMaterialUndoStep>();
    // Must run before the real merge, which overwrites these values. The dry run supplies the
    // targets; one that is not in its type's user list is passed over.
    for (CMaterialLibItem* pTarget : plan.replaced) {
        CMaterialTypeItem* pOwner = pTarget->GetTypeItem();
        if (pOwner != nullptr && pOwner->GetUserIndex(pTarget) >= 0)
            pStep->NoteBefore(*pOwner, *pTarget, true);
    }
    std::vector<int> countsBefore;
    for (int i = 0; i < m_pManage->GetCount(); ++i) {
        CMaterialTypeItem* pEach = m_pManage->GetItem(i);
        // A missing type still gets an entry, so that position i here matches type i of the
        // catalogue.
        countsBefore.push_back(pEach != nullptr ? pEach->GetCountUser() : 0);
    }
    const ex::MergeReport done = ex::MergeMaterials(*m_pManage, file, ePolicy, false);
    // Leaving here drops pStep unrecorded, so a merge that was not applied adds no undo step.
    if (!done.bApplied) {
        std::vector<CString> lines;
        for (const ex::Refusal& each : done.refused) lines.push_back(ImportRefusalText(each));
        AfxMessageBox(CString(kImportRefused) + Listed(lines), MB_OK);
        return;
    }
    // Whatever lies beyond the old count is new: with 5 user materials before and 7 now, indexes 5
    // and 6 are noted. This needs the merge to append, and to leave the number and order of the
    // types alone.
    for (int i = 0; i < m_pManage->GetCount(); ++i) {
        CMaterialTypeItem* pEach = m_pManage->GetItem(i);
        for (int j = countsBefore[static_cast<std::size_t>(i)];
             pEach != nullptr && j < pEach->GetCountUser(); ++j) {
            pStep->NoteAdded(*pEach, *pEach->GetItemUser(j));
        }
    }
    RefillUserTree();
    RecordCommand(std::move(pStep), before);
    CString text = SummaryText(done.summary);
    if (!done.conflicts.empty()) {
        std::vector<CString> lines;
        for (const ex::MergeConflict& conflict : done.conflicts) {
            lines.push_back(ConflictLine(conflict) + u"：" + ResolutionText(conflict));
        }
        text += CString(u"\n") + kImportConflictsHead + Listed(lines);
    }
    AfxMessageBox(text, MB_OK);
}

void CDlgPipeLibManage::RefillUserTree() {
    if (m_hUserRoot == nullptr) return;
    m_pShownBeyondSearch = nullptr;  // an import may have replaced it
    // A material node may be selected; the type node above it takes the selection.
    HTREEITEM hSelected = m_treeLib.GetSelectedItem();
    // A material is recognised by its depth, two levels below the user root. The selection moves
    // up first because SyncTypeNode may delete and remake material nodes, while type nodes stay.
    if (hSelected != nullptr && m_treeLib.GetParentItem(hSelected) != nullptr &&
        m_treeLib.GetParentItem(m_treeLib.GetParentItem(hSelected)) == m_hUserRoot) {
        m_treeLib.SelectItem(m_treeLib.GetParentItem(hSelected));
    }
    // ApplySearch compares the nodes with the catalogue and remakes those out of line, under the
    // search text in force. The last false keeps types the user has opened from being collapsed.
    ApplySearch(nullptr, true, false);
}
