// (e) Opening the material library dialog, as the host does it (CManageMaterialTool::
// ManageMaterial on the open store), until its tree is filled and the dialog is shown and
// painted, against (a) on the same store: opening the store file and CMaterialManage::Init.
// Then, in the open dialog, the search: a query typed one character at a time, each
// keystroke timed until the tree is filled again and painted, and the field emptied again
// (the whole tree back), against the dialog's opening: (h). Last, the last user material of
// the largest user type deleted, the delete undone, redone and undone again, each timed until
// the tree is drawn again: (k).
// Needs an X display; bench/run starts it under xvfb-run.
//
// bench_library_dialog [--data DIR] [--sizes 10000,100000] [--reps N] [--smoke]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/textctrl.h>

#include "BenchTiming.h"
#include "StoreGenerator.h"
#include "kes/resources/ResourceIds.h"
#include "kes/ui/Dialog.h"
#include "kes/ui/ToolkitSession.h"
#include "kes/ui/TreeCtrl.h"
#include "kes/ui/UiHooks.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/ui/CDlgPipeLibManage.h"
#include "kesmaterial/ui/CManageMaterialTool.h"
#include "kes/ui/GlobalWinTypes.h"

namespace {

using bench::Clock;
using bench::Median;

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

[[noreturn]] void Die(const std::string& message) {
    std::fprintf(stderr, "bench_library_dialog: %s\n", message.c_str());
    std::exit(2);
}

CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }

// What a user of a large office library types: a project's number, one key at a time. The
// first keys match half of the materials (every user material carries "项目"), the last
// ones a few.
const wchar_t* const kQuery = L"项目0042";

struct DialogFigures {
    double openInit = 0;          // (a): the store file opened and a catalogue built
    double dialog = 0;            // ManageMaterial until the dialog is up and painted
    double close = 0;             // from there until ManageMaterial returned
    unsigned nodes = 0;           // in the tree when it was shown
    std::vector<double> keys;     // each keystroke of kQuery, then the field emptied
    std::vector<unsigned> shown;  // tree nodes after each of them
    std::vector<double> undo;     // (k): delete, undo, redo, undo
};

// Types kQuery into the dialog's search field a key at a time, then empties the field; the
// time of each, until the toolkit has drawn the tree again.
void TimeSearch(CDialog& dlg, std::vector<std::vector<double>>& keys,
                std::vector<unsigned>& shown) {
    auto* library = dynamic_cast<CDlgPipeLibManage*>(&dlg);
    auto* field =
        library != nullptr ? dynamic_cast<wxTextCtrl*>(library->GetFindField().m_hWnd) : nullptr;
    if (field == nullptr) Die("the dialog has no search field");
    const std::wstring query = kQuery;
    keys.resize(query.size() + 1);
    shown.assign(query.size() + 1, 0);
    for (std::size_t i = 0; i <= query.size(); ++i) {
        const auto t0 = Clock::now();
        if (i < query.size()) {
            field->AppendText(wxString(query[i]));  // one change notification, as a key makes
        } else {
            field->Clear();
        }
        wxTheApp->Yield(true);
        keys[i].push_back(Ms(t0, Clock::now()));
        shown[i] = library->GetTree().GetCount();
    }
}

// Deletes the last user material of the largest user type and undoes, redoes and undoes the
// delete; the time of each, until the toolkit has drawn the tree again.
void TimeUndo(CDialog& dlg, std::vector<std::vector<double>>& times) {
    auto* library = dynamic_cast<CDlgPipeLibManage*>(&dlg);
    if (library == nullptr) Die("no library dialog");
    CTreeCtrl& tree = library->GetTree();
    HTREEITEM hLargest = nullptr;
    std::size_t nLargest = 0;
    for (HTREEITEM hType = tree.GetChildItem(library->GetUserRoot()); hType != nullptr;
         hType = tree.GetNextSiblingItem(hType)) {
        std::size_t n = 0;
        for (HTREEITEM h = tree.GetChildItem(hType); h != nullptr; h = tree.GetNextSiblingItem(h))
            ++n;
        if (n > nLargest) {
            nLargest = n;
            hLargest = hType;
        }
    }
    if (hLargest == nullptr) Die("no user material to delete");
    HTREEITEM hLast = tree.GetChildItem(hLargest);
    while (HTREEITEM hNext = tree.GetNextSiblingItem(hLast)) hLast = hNext;
    tree.SelectItem(hLast);
    wxTheApp->Yield(true);
    const unsigned nBefore = tree.GetCount();
    const UINT commands[] = {CDlgPipeLibManage::kMsgDeleteMaterial, CDlgPipeLibManage::kMsgUndo,
                             CDlgPipeLibManage::kMsgRedo, CDlgPipeLibManage::kMsgUndo};
    times.resize(std::size(commands));
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        const auto t0 = Clock::now();
        dlg.SendMessage(commands[i]);
        wxTheApp->Yield(true);
        times[i].push_back(Ms(t0, Clock::now()));
    }
    if (tree.GetCount() != nBefore) Die("the undone delete did not give the tree back");
}

DialogFigures Measure(const std::string& path, int reps) {
    std::vector<double> openInit, dialog, close;
    std::vector<std::vector<double>> keys;
    std::vector<unsigned> searchShown;
    std::vector<std::vector<double>> undo;
    unsigned nodes = 0;
    for (int rep = -1; rep < reps; ++rep) {
        Store().Close();
        const auto t0 = Clock::now();
        if (Store().Open(path) != KES::eOk)
            Die("cannot open " + path + ": " + Store().GetLastError());
        {
            CMaterialManage manage;
            if (!manage.Init()) Die("Init failed on " + path);
        }
        const auto t1 = Clock::now();

        Clock::time_point shown{};
        Clock::time_point closing{};
        std::vector<std::vector<double>> repKeys;
        kes::ui::SetModalShownHook([&](CDialog& dlg) {
            // Everything the toolkit has queued (mapping, sizing, the first paint) first.
            wxTheApp->Yield(true);
            shown = Clock::now();
            if (auto* tree = dynamic_cast<CTreeCtrl*>(dlg.GetDlgItem(IDC_TREE_PIPELIB)))
                nodes = tree->GetCount();
            TimeSearch(dlg, repKeys, searchShown);
            if (rep >= 0) TimeUndo(dlg, undo);
            closing = Clock::now();
            dlg.EndDialog(IDCANCEL);
        });
        CManageMaterialTool tool;
        const auto t2 = Clock::now();
        tool.ManageMaterial(nullptr, true);
        const auto t3 = Clock::now();
        kes::ui::SetModalShownHook(nullptr);
        if (shown == Clock::time_point{}) Die("the dialog did not open");
        if (rep < 0) continue;
        openInit.push_back(Ms(t0, t1));
        dialog.push_back(Ms(t2, shown));
        close.push_back(Ms(closing, t3));
        keys.resize(repKeys.size());
        for (std::size_t k = 0; k < repKeys.size(); ++k)
            keys[k].insert(keys[k].end(), repKeys[k].begin(), repKeys[k].end());
    }
    Store().Close();
    DialogFigures figures{
        Median(openInit), Median(dialog), Median(close), nodes, {}, searchShown, {}};
    for (const auto& key : keys) figures.keys.push_back(Median(key));
    for (const auto& command : undo) figures.undo.push_back(Median(command));
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = (std::filesystem::temp_directory_path() / "kesmaterial-bench").string();
    std::vector<int> sizes = {10000, 100000};
    int reps = 5;
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (arg == "--sizes" && i + 1 < argc) {
            sizes = bench::SizeList(argv[++i]);
        } else if (arg == "--reps" && i + 1 < argc) {
            reps = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--smoke") {
            sizes = {1000};
            reps = 1;
            smoke = true;
        } else {
            Die("usage: bench_library_dialog [--data DIR] [--sizes A,B] [--reps N] [--smoke]");
        }
    }
    if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0') {
        Die("needs an X display: run it under xvfb-run (bench/run does)");
    }
    kes::ui::ToolkitSession toolkit;
    if (!toolkit.Start(argv[0])) Die("cannot start wxWidgets: " + toolkit.Error());
    // A message box would wait for a user that is not there.
    kes::ui::SetMessageBoxHook([](const CString&, UINT) { return IDOK; });

    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    std::printf("\n(e) the library dialog opened (tree filled, shown) against (a) open + Init\n");
    std::printf("materials\treps\topen+Init ms\tdialog ms\t(e) ratio\tclosing ms\ttree nodes\n");
    double lastRatio = 0;
    double lastSearchRatio = 0;
    int lastSize = 0;
    for (const int size : sizes) {
        std::string error;
        const std::string path = bench::CachedStoreFile(size, data, error);
        if (path.empty()) Die("cannot make the store of " + std::to_string(size) + ": " + error);
        const DialogFigures f = Measure(path, reps);
        lastRatio = f.dialog / f.openInit;
        lastSize = size;
        std::printf("%d\t%d\t%.2f\t%.2f\t%.2f\t%.2f\t%u\n", size, reps, f.openInit, f.dialog,
                    lastRatio, f.close, f.nodes);
        // Two roots, each type under both, every material.
        if (f.nodes != static_cast<unsigned>(size / 8 * 8 + 2 + 8))
            Die("the tree does not hold every material");
        if (f.shown.back() != f.nodes) Die("the emptied search did not give the whole tree back");
        // (h): each keystroke of the search against the opening, the slowest of them counted.
        std::printf("  (h) search at %d: key\ttree nodes\tms\t/ dialog\n", size);
        const std::wstring query = kQuery;
        double slowest = 0;
        for (std::size_t k = 0; k < f.keys.size(); ++k) {
            const std::string key =
                k < query.size() ? CString::FromWide(query.substr(0, k + 1)).ToUtf8() : "(emptied)";
            std::printf("  %s\t%u\t%.2f\t%.3f\n", key.c_str(), f.shown[k], f.keys[k],
                        f.keys[k] / f.dialog);
            slowest = std::max(slowest, f.keys[k]);
        }
        lastSearchRatio = slowest / f.dialog;
        std::printf("  (h) slowest keystroke / dialog\t%.3f\n", lastSearchRatio);
        if (f.undo.size() == 4) {
            std::printf("  (k) at %d: delete ms\tundo ms\tredo ms\tundo ms\tslowest / dialog\n",
                        size);
            std::printf("  %.2f\t%.2f\t%.2f\t%.2f\t%.3f\n", f.undo[0], f.undo[1], f.undo[2],
                        f.undo[3], *std::max_element(f.undo.begin(), f.undo.end()) / f.dialog);
        }
        std::fflush(stdout);
    }
    if (smoke) {
        std::printf("\nsmoke run: the dialog opened once; the figures mean nothing\n");
    } else {
        std::printf("\ntarget at %d materials\n(e) dialog / (open+Init)\t%.2f\t<= 1.0\t%s\n",
                    lastSize, lastRatio, lastRatio <= 1.0 ? "met" : "NOT met");
        std::printf("(h) slowest search keystroke / dialog\t%.3f\t<= 0.1\t%s\n", lastSearchRatio,
                    lastSearchRatio <= 0.1 ? "met" : "NOT met");
    }

    kes::ui::SetMessageBoxHook(nullptr);
    return 0;
}
