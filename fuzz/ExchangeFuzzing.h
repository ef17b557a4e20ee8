#pragma once
// What the exchange readers' fuzz targets share: a store in memory with the standard
// catalogue and a few user materials, and the promises of a merge. A merge is refused and
// leaves the store exactly as it was, or it is made whole: every material of the file
// counted once, and what it leaves exported and imported again changes nothing.

#include <cstdint>
#include <string>

#include "FuzzChecks.h"
#include "kes/StandardCatalogue.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/MaterialValueCheck.h"
#include "kesmaterial/exchange/MaterialsExport.h"
#include "kesmaterial/exchange/MaterialsMerge.h"

namespace kesfuzz {

using namespace kesmaterial::exchange;

// User materials of 风管管材 (one named with a comma, one with a line break) and 保温材料.
inline const char* const kUserRecords = R"json([
  { "name": "风管管材", "properties": [], "products": [], "serials": [
    { "guid": "aaaaaaaa-0000-4000-8000-000000000001", "product": 1, "shape": 1, "image": 1,
      "values": { "11": "甲板,一", "12": "JA", "13": "7900", "14": "50", "15": "0.09" } },
    { "guid": "bbbbbbbb-0000-4000-8000-000000000002", "product": 1, "shape": 1, "image": 1,
      "values": { "11": "乙板\n二", "12": "YB", "13": "2700", "14": "50", "15": "0.09" } } ] },
  { "name": "保温材料", "properties": [], "products": [], "serials": [
    { "guid": "cccccccc-0000-4000-8000-000000000003", "product": 2, "shape": 1, "image": 1,
      "values": { "21": "岩棉板", "22": "YM", "23": "100", "24": "0.04" } } ] }
])json";

// Opens the baseline store in memory (afresh) and gives its dump.
const std::string& LoadBaseline();

inline void RequireMessage(const std::string& message, const char* promise) {
    Require(!message.empty(), promise, "empty");
    Require(IsUtf8(message), promise, message);
    // The editor's own message of forbidden characters is the one on two lines.
    const bool bTwoLines =
        message.find(CString(MaterialValueCheck::kForbiddenCharacters).ToUtf8()) !=
        std::string::npos;
    Require(bTwoLines || message.find('\n') == std::string::npos, promise, message);
}

inline void CheckMerge(const MaterialsFile& file, std::uint8_t choice) {
    const std::string& baseline = LoadBaseline();
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    const auto policy = static_cast<ConflictPolicy>(choice % 4);
    CMaterialManage manage;
    Require(manage.Init(), "the baseline has a catalogue");
    const MergeReport report = MergeMaterials(manage, file, policy, false);
    for (const std::string& refusal : report.refusals)
        RequireMessage(refusal, "a refusal is one line of text");
    for (const MergeConflict& conflict : report.conflicts) {
        RequireMessage(conflict.Describe(), "a conflict is one line of text");
    }
    if (report.IsRefused(policy)) {
        Require(!report.bApplied, "a refused merge is not made");
        Require(manage.Save(), "the catalogue saves");
        Require(store.DumpDocument() == baseline, "a refused merge changes nothing");
        return;
    }
    Require(report.bApplied, "an accepted merge is made");
    std::size_t entries = 0;
    for (const TypeEntry& type : file.types) entries += type.materials.size();
    const MergeSummary& s = report.summary;
    Require(static_cast<std::size_t>(s.nAdded + s.nReplaced + s.nRenamed + s.nUnchanged +
                                     s.nSkipped) == entries,
            "every material of the file is counted once", s.Line());
    Require(manage.Save() && store.SaveWork() == KES::eOk, "a merged catalogue saves");

    CMaterialManage again;
    Require(again.Init(), "the merged store has a catalogue");
    const MergeReport back =
        MergeMaterials(again, ExportMaterials(again), ConflictPolicy::Fail, true);
    Require(back.refusals.empty() && back.conflicts.empty() && back.summary.nAdded == 0 &&
                back.summary.nReplaced == 0,
            "what a merge leaves imports again unchanged",
            back.refusals.empty() ? back.summary.Line() : back.refusals.front());
}

inline const std::string& LoadBaseline() {
    static const std::string document = [] {
        std::string standard(StandardCatalogueDocument());
        // The user library is the first, with no definitions: put the user records there.
        const std::string marker = "\"dpds\": []";
        const std::size_t at = standard.find(marker);
        Require(at != std::string::npos, "the standard catalogue has an empty user library");
        standard.replace(at, marker.size(), std::string("\"dpds\": ") + kUserRecords);
        return standard;
    }();
    static std::string dump;
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    store.OpenInMemory();
    Require(store.LoadDocument(document) == KES::eOk, "the baseline loads", store.GetLastError());
    if (dump.empty()) dump = store.DumpDocument();
    return dump;
}

}  // namespace kesfuzz
