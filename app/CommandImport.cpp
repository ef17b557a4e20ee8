#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

#include "CatalogueAccess.h"
#include "ExchangeFiles.h"
#include "ExchangeOptions.h"
#include "ExitCode.h"
#include "JsonOutput.h"
#include "kesdpm/CKesDPMManager.h"
#include "RecordOutput.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/exchange/MaterialsCsv.h"
#include "kesmaterial/exchange/MaterialsJson.h"
#include "kesmaterial/exchange/MaterialsMerge.h"

namespace kesmaterial {
namespace {

// Every refusal or conflict on a line of its own, then what became of the import.
int ReportRefused(CommandContext& context, const exchange::MergeReport& report) {
    // Fail is called here for its printed line only; the status of the command comes from the
    // closing line below.
    for (const std::string& refusal : report.refusals) context.Fail(kExitRejected, refusal);
    for (const exchange::MergeConflict& conflict : report.conflicts) {
        // Conflicts are listed only when there is no refusal, in step with the closing line: 2
        // refusals and 3 conflicts print the 2 refusals and "nothing was imported: 2 refusals".
        if (report.refusals.empty())
            context.Fail(kExitRejected, "conflict: " + conflict.Describe());
    }
    if (!report.refusals.empty()) {
        return context.Fail(kExitRejected,
                            "nothing was imported: " + std::to_string(report.refusals.size()) +
                                (report.refusals.size() == 1 ? " refusal" : " refusals"));
    }
    return context.Fail(kExitRejected,
                        "nothing was imported: " + std::to_string(report.conflicts.size()) +
                            (report.conflicts.size() == 1 ? " conflict" : " conflicts") +
                            " (--on-conflict skip, replace or rename settles them)");
}

// A file named like a spreadsheet's CSV, which the materials file's JSON reader would only
// call invalid.
bool LooksLikeCsv(const std::string& name) {
    if (name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == ".csv";
}

// One line a material of the dry run's listing: what would become of it, its type, name and
// GUID (and the name it would be added under); then one line a value that would change,
// after a tab: its caption, and "old → new".
void PrintStep(std::ostream& out, const exchange::MergeStep& step) {
    using Kind = exchange::MergeStep::Kind;
    switch (step.eKind) {
        case Kind::Add:
            WriteRecord(out, "add", step.strType, step.strNewName, step.strGuid);
            break;
        case Kind::Rename:
            WriteRecord(out, "rename", step.strType, step.strName, step.strGuid, step.strNewName);
            break;
        case Kind::Replace:
            WriteRecord(out, "replace", step.strType, step.strName, step.strTargetGuid);
            break;
        case Kind::Skip:
            WriteRecord(out, "skip", step.strType, step.strName, step.strGuid);
            break;
    }
    for (const exchange::MergeValueChange& change : step.changes) {
        out << '\t' << FieldText(change.strCaption) << '\t' << FieldText(change.strOld) << " → "
            << FieldText(change.strNew) << '\n';
    }
}

// The dry run as one document: {"steps": [{"action", "type", "name", "guid", "new_name"
// (add, rename), "target_guid" (replace), "changes": [{"caption", "old", "new"}]}],
// "summary": {"added", ...}, "encoding"}.
JsonDocument DryRunJson(const exchange::MergeReport& report, const std::string& encoding) {
    using Kind = exchange::MergeStep::Kind;
    JsonDocument steps = JsonDocument::array();
    for (const exchange::MergeStep& step : report.steps) {
        static constexpr const char* kActions[] = {"add", "replace", "rename", "skip"};
        JsonDocument entry = {{"action", kActions[static_cast<int>(step.eKind)]},
                              {"type", JsonText(step.strType)},
                              {"name", JsonText(step.strName)},
                              {"guid", JsonText(step.strGuid)}};
        if (step.eKind == Kind::Add || step.eKind == Kind::Rename)
            entry["new_name"] = JsonText(step.strNewName);
        if (step.eKind == Kind::Replace) entry["target_guid"] = JsonText(step.strTargetGuid);
        JsonDocument changes = JsonDocument::array();
        for (const exchange::MergeValueChange& change : step.changes) {
            changes.push_back({{"caption", JsonText(change.strCaption)},
                               {"old", JsonText(change.strOld)},
                               {"new", JsonText(change.strNew)}});
        }
        entry["changes"] = std::move(changes);
        steps.push_back(std::move(entry));
    }
    const exchange::MergeSummary& summary = report.summary;
    return {{"steps", std::move(steps)},
            {"summary",
             {{"added", summary.nAdded},
              {"replaced", summary.nReplaced},
              {"renamed", summary.nRenamed},
              {"unchanged", summary.nUnchanged},
              {"skipped", summary.nSkipped}}},
            {"encoding", encoding}};
}

}  // namespace

int RunImport(CommandContext& context) {
    std::string problem;
    const auto options = ParseExchangeOptions(context.Arguments(), true, problem);
    if (!options) return context.UsageError(problem);
    if (options->files.size() != 1) return context.UsageError();
    if (options->bCsv && options->types.size() != 1) {
        return context.UsageError("--csv reads one type: give it with one --type");
    }
    // An import that changes the store prints one summary line; only the dry run has a
    // listing to give as a document.
    if (context.Json() && !options->bDryRun)
        return context.UsageError("--json goes with --dry-run");
    const std::string& name = options->files.front();
    if (!options->bCsv && LooksLikeCsv(name)) {
        return context.UsageError(SourceName(name) +
                                  " looks like CSV: read it with --csv --type NAME");
    }
    std::string bytes;
    std::string error;
    // The input is read before the store is touched, so that a missing file changes nothing.
    context.Progress("reading " + SourceName(name));
    if (!ReadInputFile(name, bytes, error)) return context.Fail(kExitRejected, error);

    exchange::MaterialsFile file;
    std::string encoding = "UTF-8";
    if (!options->bCsv) {
        if (!exchange::ReadMaterialsJson(bytes, file, error))
            return context.Fail(kExitRejected, "cannot import " + SourceName(name) + ": " + error);
        std::string().swap(bytes);  // the model holds all of it now (a move would keep it)
    }
    CMaterialManage manage;
    if (const int status = StartCatalogue(context, manage); status != kExitOk) return status;
    if (!options->bCsv && !options->types.empty()) {
        // Only the types asked for come in; the file's other types are left out whole.
        std::vector<CString> wanted;
        for (const std::string& given : options->types) {
            CString typeName;
            if (!CString::TryFromUtf8(given, typeName)) {
                return context.Fail(kExitRejected, "the type name of --type is not valid UTF-8");
            }
            if (manage.GetItemSetByType(typeName) == nullptr) {
                return context.Fail(kExitRejected,
                                    "no material type is called " + Quoted(typeName));
            }
            wanted.push_back(typeName);
        }
        std::erase_if(file.types, [&](const exchange::TypeEntry& group) {
            return std::find(wanted.begin(), wanted.end(), group.strTypeName) == wanted.end();
        });
    }
    if (options->bCsv) {
        CString typeName;
        if (!CString::TryFromUtf8(options->types.front(), typeName)) {
            return context.Fail(kExitRejected, "the type name of --type is not valid UTF-8");
        }
        CMaterialTypeItem* pType = manage.GetItemSetByType(typeName);
        if (pType == nullptr) {
            return context.Fail(kExitRejected, "no material type is called " + Quoted(typeName));
        }
        file.types.emplace_back();
        if (!exchange::ReadMaterialsCsv(bytes, *pType, file.types.back(), error, &encoding)) {
            return context.Fail(kExitRejected, "cannot import " + SourceName(name) + ": " + error);
        }
        std::string().swap(bytes);
    }

    // What the materials the merge may change held before it, so that a try redone after
    // another program's save never replaces what that program changed meanwhile.
    std::vector<std::pair<CMaterialLibItem*, std::string>> before;
    for (const exchange::TypeEntry& group : file.types) {
        CMaterialTypeItem* pType = manage.GetItemSetByType(group.strTypeName);
        for (int i = 0; pType != nullptr && i < pType->GetCountUser(); ++i) {
            if (CMaterialLibItem* pItem = pType->GetItemUser(i))
                before.emplace_back(pItem, SeenValues(*pItem));
        }
    }
    context.Progress("merging");
    // The catalogue and the report hold what the save and the output need: the file's model
    // goes as the merge uses it up.
    const exchange::MergeReport report =
        exchange::MergeMaterials(manage, std::move(file), options->ePolicy, options->bDryRun);
    if (report.IsRefused(options->ePolicy) || (!options->bDryRun && !report.bApplied)) {
        return ReportRefused(context, report);
    }
    for (auto& [pItem, values] : before) {
        if (SeenValues(*pItem) == values) continue;
        if (const int status = CheckSeen(context, pItem->GetGUID(), values); status != kExitOk)
            return status;
    }
    // As for every command that changes the store: when the summary cannot be printed,
    // nothing is saved either. A try redone after another program's save prints nothing
    // more, and must do what the first try said it would.
    std::string summary = report.summary.Line();
    if (encoding != "UTF-8") summary += " (read as " + encoding + ")";
    std::string& printed = context.Tries().printed;
    if (printed.empty()) {
        context.EndProgress();
        if (context.Json()) {
            WriteJson(context, DryRunJson(report, encoding));
        } else if (options->bDryRun) {
            for (const exchange::MergeStep& step : report.steps) PrintStep(context.Out(), step);
        }
        if (!context.Json()) context.Out() << summary << '\n';
        if (const int status = context.FlushOutput(); status != kExitOk) return status;
        printed = summary;
    } else if (printed != summary) {
        return context.Fail(kExitStore,
                            "another program changed the user materials of the import meanwhile "
                            "(now: " +
                                summary + "); nothing was saved");
    }
    if (options->bDryRun) return kExitOk;
    context.Progress("saving the store");
    CKesDPMManager::GetKesDPMManager()->SetSaveAction(CKesDPMHistoryAction::eImport);
    return SaveCatalogue(context, manage);
}

}  // namespace kesmaterial
