/*
 * Derives a save's statistics from the change set alone, without touching a database: a full
 * replacement is counted by walking the whole content, any other save by adding up the sizes of
 * its change lists.
 */
#include "StoreBackend.h"

namespace kesdpm {

SaveStats CountChanges(const ChangeSet& changes) {
    SaveStats stats;
    if (const StoreContent* content = changes.replaceAll) {
        for (const auto& library : content->Libraries()) {
            ++stats.rowsWritten;
            for (const CKesDPMDPC* dpc : StoreAccess::Dpcs(*library)) {
                stats.rowsWritten += 1 + static_cast<int>(StoreAccess::Includes(*dpc).size());
            }
            for (const CKesDPMDPD* dpd : StoreAccess::Dpds(*library)) {
                const auto records = static_cast<int>(StoreAccess::Serials(*dpd).size());
                // The 1 is the definition's own row: with 2 properties, 1 product and 10 records
                // it adds 14 rows, 10 of them also counted as records.
                stats.rowsWritten += 1 + static_cast<int>(StoreAccess::Properties(*dpd).size()) +
                                     static_cast<int>(StoreAccess::Products(*dpd).size()) + records;
                stats.recordsWritten += records;
                ++stats.definitionsWritten;
            }
        }
        stats.rowsWritten += static_cast<int>(StoreAccess::Units(*content->UnitDPO()).size());
        stats.rowsWritten +=
            static_cast<int>(StoreAccess::TemplateNames(*content->Templates()).size());
        return stats;
    }
    // A record is written once even when it is both moved and changed; the change set
    // never lists it twice.
    stats.rowsWritten += static_cast<int>(changes.newDefinitions.size());
    stats.definitionsWritten += static_cast<int>(changes.newDefinitions.size());
    // A removed record counts as written too, but adds nothing to the definition count.
    const auto deleted = static_cast<int>(changes.deletedSerialIds.size());
    stats.rowsWritten += deleted;
    stats.recordsWritten += deleted;
    for (const ListChange& list : changes.lists) {
        const auto records = static_cast<int>(list.records.size());
        stats.rowsWritten += records;
        stats.recordsWritten += records;
        // A new definition was already counted above, so counting its list again would report it
        // twice: one new definition with 5 listed records gives 6 rows, 5 records, 1 definition.
        if (!changes.CreatesDefinition(list.dpd)) ++stats.definitionsWritten;
    }
    const auto updated = static_cast<int>(changes.updatedSerials.size());
    stats.rowsWritten += updated;
    stats.recordsWritten += updated;
    return stats;
}

}  // namespace kesdpm
