/*
 * Reads the store's recorded history and prints it, or deletes its older part. RunHistory parses
 * the arguments into a query, opens the store, fetches the matching entries and writes them as one
 * JSON array or as one record each. An entry's changes go into the array through EntryJson, or
 * into a single text field through WhatChanged. The prune option leaves this path early: Prune
 * opens the store itself and prints just the number it got back. Arguments are checked before the
 * store is opened on either path, so a usage error never gets that far.
 */
#include <charconv>
#include <string>

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "JsonOutput.h"
#include "RecordOutput.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesdpm/GuidText.h"

namespace kesmaterial {
namespace {

// "密度: 7000 → 7100; 缩写: GI → SJ"
CString WhatChanged(const CKesDPMHistoryEntry& entry) {
    CString what;
    for (const CKesDPMHistoryChange& change : entry.changes) {
        // A separator goes in front of each change but the first. The text cannot be empty after
        // one change, because the colon and the arrow are added even when the property and both
        // values are empty.
        if (!what.IsEmpty()) what += u"; ";
        what += change.property + u": " + change.oldValue + u" → " + change.newValue;
    }
    return what;
}

JsonDocument EntryJson(const CKesDPMHistoryEntry& entry) {
    // Made an array from the start, so that an entry without changes still gives an empty list
    // under "changes".
    JsonDocument changes = JsonDocument::array();
    for (const CKesDPMHistoryChange& change : entry.changes) {
        changes.push_back({{"property", JsonText(change.property)},
                           {"old", JsonText(change.oldValue)},
                           {"new", JsonText(change.newValue)}});
    }
    return {{"revision", entry.revision},   {"time", entry.time},
            {"who", JsonText(entry.who)},   {"action", HistoryActionName(entry.action)},
            {"guid", JsonText(entry.guid)}, {"changes", std::move(changes)}};
}

// Accepts a text only when all of it is a decimal number above zero. "12x" fails because parsing
// stops before the x, "+5" and an empty text fail because from_chars finds no number, and a value
// too large for long long fails through the error code. A refused "0" has already been stored in
// count, so callers must go by the result.
bool ReadCount(const std::string& text, long long& count) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    return error == std::errc() && end == text.data() + text.size() && count > 0;
}

int Prune(CommandContext& context, const std::string& before) {
    std::string normalized;
    // The date is normalized before the store is opened, and the normalized form, not the typed
    // one, is what the store gets.
    if (!NormalizeHistoryTime(before, normalized)) {
        return context.UsageError("'" + before + "' is no date such as 2027-01-03");
    }
    if (const int status = context.OpenStore(); status != kExitOk) return status;
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    long long pruned = 0;
    if (store.PruneHistory(normalized, pruned) != KES::eOk)
        return context.Fail(kExitStore, store.GetLastError());
    if (context.Json()) {
        WriteJson(context, JsonDocument{{"pruned", pruned}});
        return kExitOk;
    }
    WriteRecord(context.Out(), pruned);
    return context.FlushOutput();
}

}  // namespace

int RunHistory(CommandContext& context) {
    const auto& arguments = context.Arguments();
    CKesDPMHistoryQuery query;
    std::string guid;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--prune-before") {
            // Pruning cannot be combined with a query. With exactly two arguments and a value
            // following, the option must be the first of them, so a GUID or a limit beside it is a
            // usage error.
            if (arguments.size() != 2 || !hasValue) return context.UsageError();
            return Prune(context, arguments[i + 1]);
        }
        if (argument == "--since") {
            if (!hasValue) return context.UsageError("--since needs a time");
            // The increment steps onto the value, so the message below quotes the value and not
            // the option, and the loop goes on after it.
            if (!NormalizeHistoryTime(arguments[++i], query.since)) {
                return context.UsageError("'" + arguments[i] +
                                          "' is no time such as 2027-01-03T06:24:47Z");
            }
        } else if (argument == "--limit") {
            // The value is read without moving the index, and the test for its presence comes
            // first, which keeps the access within the arguments.
            if (!hasValue || !ReadCount(arguments[i + 1], query.limit)) {
                return context.UsageError("--limit needs a whole number above 0");
            }
            ++i;
        } else if (guid.empty() && argument.rfind("--", 0) != 0) {
            guid = argument;
        } else {
            return context.UsageError("'" + argument + "' is not an argument of history");
        }
    }
    if (!guid.empty() && !CString::TryFromUtf8(guid, query.guid)) {
        return context.Fail(kExitRejected, "the GUID is not UTF-8 text");
    }
    if (const int status = context.OpenStore(); status != kExitOk) return status;
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    std::vector<CKesDPMHistoryEntry> entries;
    if (store.GetHistory(query, entries) != KES::eOk)
        return context.Fail(kExitStore, store.GetLastError());
    if (context.Json()) {
        // Starts as an array so that a query without matches prints an empty list.
        JsonDocument document = JsonDocument::array();
        for (const CKesDPMHistoryEntry& entry : entries) document.push_back(EntryJson(entry));
        WriteJson(context, document);
        return kExitOk;
    }
    for (const CKesDPMHistoryEntry& entry : entries) {
        WriteRecord(context.Out(), entry.revision, entry.time, entry.who,
                    HistoryActionName(entry.action), WhatChanged(entry));
    }
    return context.FlushOutput();
}

}  // namespace kesmaterial
