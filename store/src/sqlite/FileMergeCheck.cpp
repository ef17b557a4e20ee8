/*
 * Compares the rows now in the file with what this program read of them, and moves new ids and
 * keys out of the way of those another program took. The constructor indexes the saved records by
 * id and the changed ones by address; Run then checks definitions, records and names in that
 * order. The file is only read here: new ids and keys are set on the content in memory, for the
 * save to write afterwards. A mismatch ends the check with an SqlError, and ids or keys already
 * reassigned by then stay so.
 */
#include "sqlite/FileMergeCheck.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "NameColumns.h"
#include "StoreAccess.h"
#include "ValueBlock.h"
#include "ValueCodec.h"
#include "sqlite/Sql.h"

namespace kesdpm {

FileMergeCheck::FileMergeCheck(sqlite3* db, const ChangeSet& changes)
    : m_pDb(db), m_changes(changes), m_names(NameColumns(changes.content)) {
    if (changes.content == nullptr) return;
    for (const auto& library : changes.content->Libraries()) {
        for (const CKesDPMDPD* dpd : StoreAccess::Dpds(*library)) {
            // Records of a definition not saved yet stay out of m_read, so Run sends them to
            // CheckNew.
            if (!StoreAccess::Saved(*dpd)) continue;
            for (const CKesDPM_DPD_Serial* serial : StoreAccess::SavedSerials(*dpd))
                m_read[serial->GetObjectId()] = {serial, dpd};
        }
    }
    // Changed records are found by address, and their entry holds the values and ids from before
    // the change.
    for (const StoreContent::ModifiedRecord& modified : changes.content->ModifiedSerials())
        m_modified.emplace(modified.serial, &modified);
}

// Defined here because the header only declares Statement, and the unique_ptr members need the
// whole type to delete it.
FileMergeCheck::~FileMergeCheck() = default;

// Gives a text such as "material 'C30' (GUID ...) was deleted by another program". The name is
// left out when the definition is null, has no name column or the name is empty.
void FileMergeCheck::Conflict(const CKesDPMDPD* dpd, const CKesDPM_DPD_Serial& serial,
                              const std::string& what) const {
    std::string text = "material";
    const auto column = dpd != nullptr ? m_names.find(dpd) : m_names.end();
    if (column != m_names.end()) {
        const CString name = serial.GetValue(column->second);
        if (!name.IsEmpty()) text += " '" + name.ToUtf8() + "'";
    }
    text += " (GUID " + CString(StoreAccess::Guid(serial)).ToUtf8() + ") " + what;
    throw SqlError{KES::eConflict, text};
}

void FileMergeCheck::CheckRead(int id) {
    const auto read = m_read.find(id);
    if (read == m_read.end()) return;  // a record left out as damaged: its row goes as it is
    const CKesDPM_DPD_Serial& serial = *read->second.serial;
    // What it held when this program read it: before its first change, or as it is now.
    const ValueBlock* block = StoreAccess::Values(serial);
    int product = serial.GetProductId();
    int shape = serial.GetShapeId();
    int image = serial.GetImageId();
    // Without the saved state, this program's own edit would look like another's. If product 4 was
    // read and is 9 now, the row must still hold 4.
    if (const auto modified = m_modified.find(&serial); modified != m_modified.end()) {
        block = StoreAccess::Values(modified->second->savedValues);
        product = modified->second->savedProduct;
        shape = modified->second->savedShape;
        image = modified->second->savedImage;
    }
    if (!m_row) {
        // Made with new: the statement's text must stay a literal (SqlText).
        m_row.reset(new Statement(
            m_pDb, "SELECT dpd, guid, product, shape, image, vals FROM serials WHERE id = ?"));
    }
    Statement& row = *m_row;
    // The last call left the statement on its row, and SQLite refuses to bind parameters until it
    // is reset.
    row.Reset();
    row.Bind(1, id);
    if (!row.Step()) {
        Conflict(read->second.dpd, serial, "was deleted by another program");
    }
    EncodeBlock(block, m_values);
    const auto [bytes, size] = row.Blob(5);
    const std::u16string_view guid = block != nullptr ? block->GuidView() : std::u16string_view();
    // A record moved to another definition counts as changed too. The sizes are compared before
    // the bytes, so std::equal cannot run past the end of m_values, and an empty blob is not read
    // at all.
    const bool same = row.Int64(0) == StoreAccess::Key(*read->second.dpd) &&
                      row.Text16(1) == guid && row.Int64(2) == product && row.Int64(3) == shape &&
                      row.Int64(4) == image && size == m_values.size() &&
                      (size == 0 || std::equal(bytes, bytes + size, m_values.begin()));
    if (!same) Conflict(read->second.dpd, serial, "was changed by another program");
}

void FileMergeCheck::CheckNew(const CKesDPM_DPD_Serial& serial) {
    if (!m_idTaken) m_idTaken.reset(new Statement(m_pDb, "SELECT 1 FROM serials WHERE id = ?"));
    m_idTaken->Reset();
    m_idTaken->Bind(1, serial.GetObjectId());
    const bool bTaken = m_idTaken->Step();
    // Reset before the result is used, so that no read of the table stays open on any path.
    m_idTaken->Reset();
    if (!bTaken) return;
    // Both programs gave a new record the next id. Ours was never saved, so nothing but this
    // content knows its id: it takes one that neither the file nor the content holds.
    Statement largest(m_pDb,
                      "SELECT max(coalesce((SELECT max(id) FROM serials), 0), "
                      "coalesce((SELECT max(id) FROM properties), 0), "
                      "coalesce((SELECT max(id) FROM products), 0))");
    const long long inFile = largest.Step() ? largest.Int64(0) : 0;
    // The change set's records and content are the ones being saved, which the store holds.
    auto& content = const_cast<StoreContent&>(*m_changes.content);
    // With 120 as the largest id in the file and 118 offered by the content, the record gets 121.
    // The sum is made in long long, so a file that already holds INT_MAX is refused below instead
    // of overflowing.
    const long long fresh = std::max<long long>(inFile + 1, content.NewObjectId());
    if (fresh > INT_MAX) {
        Conflict(StoreAccess::Owner(serial), serial, "finds no free id left in the store");
    }
    // Nothing is written to the file between two records, so its largest id stays the same; the
    // content has to be told of this id to keep the next clashing record off it.
    content.NoteObjectId(static_cast<int>(fresh));
    StoreAccess::SetObjectId(const_cast<CKesDPM_DPD_Serial&>(serial), static_cast<int>(fresh));
}

// Looks each new definition up by library and name first, and by key only if the name is free.
// Either way the key set here is the one CheckNames later searches the file with.
void FileMergeCheck::CheckDefinitions() {
    // The change set's definitions belong to the content being saved, which the store holds.
    auto& content = const_cast<StoreContent&>(*m_changes.content);
    Statement named(m_pDb, "SELECT key FROM dpds WHERE library = ? AND name = ?");
    Statement keyed(m_pDb, "SELECT 1 FROM dpds WHERE key = ?");
    for (const NewDefinition& created : m_changes.newDefinitions) {
        auto& dpd = const_cast<CKesDPMDPD&>(*created.dpd);
        named.Bind(1, StoreAccess::Key(*created.library)).Bind(2, StoreAccess::Name(dpd));
        const bool bTheirs = named.Step();
        const long long theirs = bTheirs ? named.Int64(0) : 0;
        named.Reset();
        // Both programs made the first material of a type: this one's join the other's
        // definition, whose row stays as it is.
        if (bTheirs) {
            if (theirs < INT_MIN || theirs > INT_MAX) ThrowDamaged("definition key out of range");
            StoreAccess::SetKey(dpd, static_cast<int>(theirs));
            // The key now belongs to a row in the file, so the test below would take it for a
            // clash and give the definition another.
            continue;
        }
        keyed.Bind(1, StoreAccess::Key(dpd));
        const bool bTaken = keyed.Step();
        keyed.Reset();
        if (!bTaken) continue;
        // Another program's new definition took the next key; ours was never saved.
        Statement largest(m_pDb, "SELECT coalesce(max(key), 0) FROM dpds");
        const long long inFile = largest.Step() ? largest.Int64(0) : 0;
        // If both programs took key 8 and it is the file's largest, the file's side gives 9; a
        // higher key from the content wins.
        const long long fresh = std::max<long long>(inFile + 1, content.NextKey());
        if (fresh >= INT_MAX) {
            throw SqlError{KES::eConflict, "definition '" + StoreAccess::Name(dpd).ToUtf8() +
                                               "' finds no free key left in the store"};
        }
        StoreAccess::SetKey(dpd, static_cast<int>(fresh));
        content.NoteKey(static_cast<int>(fresh));
    }
}

void FileMergeCheck::CheckNames() {
    // The names this save gives: of new records, and of records whose name changed.
    std::unordered_map<const CKesDPMDPD*, std::vector<const CKesDPM_DPD_Serial*>> named;
    // Rows this save deletes or rewrites lose their old names, so they cannot clash. This lets two
    // materials swap names, or one take the name of another deleted in the same save.
    std::unordered_set<int> written(m_changes.deletedSerialIds.begin(),
                                    m_changes.deletedSerialIds.end());
    const auto note = [&](const CKesDPMDPD& dpd, const CKesDPM_DPD_Serial& serial) {
        written.insert(serial.GetObjectId());
        const auto column = m_names.find(&dpd);
        if (column == m_names.end()) return;
        const CString name = serial.GetValue(column->second);
        if (name.IsEmpty()) return;
        const auto read = m_read.find(serial.GetObjectId());
        if (read != m_read.end()) {
            const auto modified = m_modified.find(&serial);
            const ValueBlock* before = modified != m_modified.end()
                                           ? StoreAccess::Values(modified->second->savedValues)
                                           : StoreAccess::Values(serial);
            // A name that was already there in the same definition is not checked again; one moved
            // into another definition is, even if unchanged.
            if (read->second.dpd == &dpd &&
                ValueBlock::ValueOf(before, column->second) == std::u16string_view(name.str()))
                return;
        }
        named[&dpd].push_back(&serial);
    };
    for (const ListChange& list : m_changes.lists) {
        for (const CKesDPM_DPD_Serial* record : list.records) note(*list.dpd, *record);
    }
    for (const CKesDPM_DPD_Serial* record : m_changes.updatedSerials) {
        if (const CKesDPMDPD* dpd = StoreAccess::Owner(*record)) note(*dpd, *record);
    }
    if (named.empty()) return;
    Statement rows(m_pDb, "SELECT id, vals FROM serials WHERE dpd = ?");
    for (const auto& [dpd, serials] : named) {
        const int column = m_names.at(dpd);
        // The name lies inside the vals blob, where SQL cannot search for it, so one pass over the
        // definition's rows compares each against this map. If two records want the same name, the
        // first stands for both in the message.
        std::unordered_map<std::u16string, const CKesDPM_DPD_Serial*> wanted;
        for (const CKesDPM_DPD_Serial* serial : serials)
            wanted.emplace(serial->GetValue(column).str(), serial);
        rows.Bind(1, StoreAccess::Key(*dpd));
        while (rows.Step()) {
            if (written.count(rows.Id(0, "record id")) != 0) continue;
            const auto [bytes, size] = rows.Blob(1);
            const auto found = wanted.find(ColumnText(bytes, size, column));
            if (found != wanted.end()) {
                Conflict(dpd, *found->second,
                         "has the same name as a material another program saved");
            }
        }
        rows.Reset();
    }
}

void FileMergeCheck::Run() {
    // A whole new content would drop what the others saved.
    if (m_changes.replaceAll != nullptr) {
        throw SqlError{KES::eConflict,
                       "the store file was changed by another program since it was opened"};
    }
    // Definitions come first, since a joined one changes the key that CheckNames looks under.
    CheckDefinitions();
    // A deleted record must be unchanged in the file as well, or the delete would drop another
    // program's edit.
    for (const int id : m_changes.deletedSerialIds) CheckRead(id);
    for (const ListChange& list : m_changes.lists) {
        for (const CKesDPM_DPD_Serial* record : list.records) {
            if (m_read.count(record->GetObjectId()) != 0)
                CheckRead(record->GetObjectId());
            else
                CheckNew(*record);
        }
    }
    for (const CKesDPM_DPD_Serial* record : m_changes.updatedSerials)
        CheckRead(record->GetObjectId());
    // Names come after CheckNew: a new record still holding an id taken in the file would make
    // CheckNames skip the other program's row as one of this save's own.
    CheckNames();
}

}  // namespace kesdpm
