// The server writer's part for definitions' record lists: the places the lists hold now,
// records appended to a list, and a list put in a new order.

#include <algorithm>
#include <string>

#include "StoreAccess.h"
#include "ValueCodec.h"
#include "server/ServerArray.h"
#include "server/ServerBatch.h"
#include "server/ServerWriter.h"

namespace kesdpm {
namespace {

// Places of one definition's records are this far apart when written anew, so that a
// record moved between two others usually takes a place between theirs and nothing else
// is written.
constexpr long long kPlaceStep = 1 << 16;

// New records go to the server this many to a statement (bench/README.md, (k)).
constexpr std::size_t kRowsPerInsert = 1000;

// The positions in `order` of a longest run of records kept in their relative order:
// those need not move. `order[i]` is a record's index in the list as it was read, or -1
// for one that was not in it.
std::vector<bool> KeptInOrder(const std::vector<int>& order) {
    std::vector<int> tails;  // tails[k]: index in `order` of the end of the best run of k+1
    std::vector<int> before(order.size(), -1);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] < 0) continue;
        const auto at = std::lower_bound(
            tails.begin(), tails.end(), order[i],
            [&](int tail, int value) { return order[static_cast<std::size_t>(tail)] < value; });
        if (at != tails.begin()) before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(static_cast<int>(i));
        else
            *at = static_cast<int>(i);
    }
    std::vector<bool> kept(order.size(), false);
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = before[static_cast<std::size_t>(i)])
        kept[static_cast<std::size_t>(i)] = true;
    return kept;
}

}  // namespace

void ServerWriter::ReadPlaces(const ChangeSet& changes) {
    std::vector<int> appended;
    std::vector<int> rewritten;
    for (const ListChange& list : changes.lists) {
        (list.rewrite ? rewritten : appended).push_back(StoreAccess::Key(*list.dpd));
    }
    // The save holds the store's save lock: no other save changes these until it commits.
    if (!appended.empty()) {
        const ServerResult last = m_conn.Run(
            "SELECT dpd, max(pos) FROM {S}.serials WHERE dpd = ANY($1::integer[]) GROUP BY dpd",
            Params().Add(IdArray(appended)), true);
        for (int row = 0; row < PQntuples(last.get()); ++row)
            m_lastPos[Int4(last.get(), row, 0)] = Int8(last.get(), row, 1);
    }
    if (!rewritten.empty()) {
        const ServerResult rows = m_conn.Run(
            "SELECT dpd, id, pos FROM {S}.serials WHERE dpd = ANY($1::integer[]) "
            "ORDER BY dpd, pos",
            Params().Add(IdArray(rewritten)), true);
        for (int row = 0; row < PQntuples(rows.get()); ++row) {
            const int dpd = Int4(rows.get(), row, 0);
            const long long pos = Int8(rows.get(), row, 2);
            m_currentOrder[dpd].push_back({Int4(rows.get(), row, 1), pos});
            long long& last = m_lastPos.try_emplace(dpd, pos).first->second;
            last = std::max(last, pos);
        }
    }
}

void ServerWriter::AppendRecords(const ListChange& list, ServerBatch& batch) {
    const int dpdKey = StoreAccess::Key(*list.dpd);
    const auto last = m_lastPos.find(dpdKey);
    long long pos = last != m_lastPos.end() ? last->second : -kPlaceStep;
    std::vector<std::pair<const CKesDPM_DPD_Serial*, long long>> added;
    for (const CKesDPM_DPD_Serial* record : list.records) {
        pos += kPlaceStep;
        if (m_known.count(record->GetObjectId()) != 0) {
            PutRecord(*list.dpd, *record, pos, &batch);
            continue;
        }
        added.emplace_back(record, pos);
        if (added.size() == kRowsPerInsert) InsertRecords(*list.dpd, added, batch);
    }
    if (!added.empty()) InsertRecords(*list.dpd, added, batch);
}

void ServerWriter::InsertRecords(const CKesDPMDPD& dpd,
                                 std::vector<std::pair<const CKesDPM_DPD_Serial*, long long>>& rows,
                                 ServerBatch& batch) {
    ServerArray ids(ServerArray::kInt4), places(ServerArray::kInt8), guids(ServerArray::kText),
        products(ServerArray::kInt4), shapes(ServerArray::kInt4), images(ServerArray::kInt4),
        values(ServerArray::kBytea), names(ServerArray::kText);
    const auto column = m_names.find(&dpd);
    for (const auto& [record, pos] : rows) {
        ids.Add(record->GetObjectId());
        places.Add(pos);
        guids.Add(CString(StoreAccess::Guid(*record)).ToUtf8());
        products.Add(record->GetProductId());
        shapes.Add(record->GetShapeId());
        images.Add(record->GetImageId());
        EncodeValues(*record, m_values);
        values.Add(
            std::string_view(reinterpret_cast<const char*>(m_values.data()), m_values.size()));
        const CString name = column != m_names.end() ? record->GetValue(column->second) : CString();
        if (name.IsEmpty())
            names.AddNull();
        else
            names.Add(name.ToUtf8());
    }
    rows.clear();
    const int dpdKey = StoreAccess::Key(dpd);
    batch.Add(
        "INSERT INTO {S}.serials(id, dpd, pos, guid, product, shape, image, vals, user_name, "
        "version) SELECT r.id, $1, r.pos, r.guid, r.product, r.shape, r.image, r.vals, "
        "r.user_name, nextval($2::regclass) FROM unnest($3::integer[], $4::bigint[], $5::text[], "
        "$6::integer[], $7::integer[], $8::integer[], $9::bytea[], $10::text[]) "
        "AS r(id, pos, guid, product, shape, image, vals, user_name) RETURNING id, version",
        Params()
            .Add(dpdKey)
            .Add(m_conn.Qualified("versions"))
            .AddBinary(ids.Take())
            .AddBinary(places.Take())
            .AddBinary(guids.Take())
            .AddBinary(products.Take())
            .AddBinary(shapes.Take())
            .AddBinary(images.Take())
            .AddBinary(values.Take())
            .AddBinary(names.Take()),
        true, [this, dpdKey](const PGresult& answer) {
            for (int row = 0; row < PQntuples(&answer); ++row)
                m_written[Int4(&answer, row, 0)] = {dpdKey, Int8(&answer, row, 1)};
        });
}

// The list as this program wants it, against what it read: the records it moved (those out
// of a longest run kept in order) and the new ones go each after the record it follows here,
// among what the list holds now; the others stay where they are.
void ServerWriter::Rearrange(const ListChange& list, const std::unordered_set<int>& deleted,
                             ServerBatch& batch) {
    const CKesDPMDPD& dpd = *list.dpd;
    const int dpdKey = StoreAccess::Key(dpd);
    const std::vector<const CKesDPM_DPD_Serial*>& wanted = list.records;

    std::unordered_map<int, int> readAt;  // id -> index in the list as read
    const std::vector<const CKesDPM_DPD_Serial*>& saved = StoreAccess::SavedSerials(dpd);
    for (std::size_t i = 0; i < saved.size(); ++i)
        readAt.emplace(saved[i]->GetObjectId(), static_cast<int>(i));
    std::vector<int> order(wanted.size(), -1);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const auto found = readAt.find(wanted[i]->GetObjectId());
        if (found != readAt.end()) order[i] = found->second;
    }
    const std::vector<bool> kept = KeptInOrder(order);
    std::unordered_set<int> moved;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!kept[i]) moved.insert(wanted[i]->GetObjectId());
    }

    // The list now, without what this save deletes or moves. A record another program added
    // since this one read the list follows the record it followed there, also when that one
    // moves here.
    std::unordered_map<int, long long> stored;  // id -> pos
    std::unordered_set<long long> taken;
    std::vector<Place> now;
    std::unordered_map<int, std::vector<int>> carried;
    int anchor = 0;
    for (const Place& place : m_currentOrder[dpdKey]) {
        taken.insert(place.pos);
        stored.emplace(place.id, place.pos);
        if (deleted.count(place.id) != 0) continue;
        if (readAt.count(place.id) != 0) {
            anchor = place.id;
        } else if (moved.count(anchor) != 0) {
            carried[anchor].push_back(place.id);
            continue;
        }
        if (moved.count(place.id) == 0) now.push_back(place);
    }
    std::unordered_map<int, std::size_t> slotOf;  // id -> index in `now`
    for (std::size_t i = 0; i < now.size(); ++i) slotOf.emplace(now[i].id, i);

    // What goes in before now[k] (after[now.size()]: at the end): a record of this program,
    // or by id one that only another program knows.
    struct Entry {
        const CKesDPM_DPD_Serial* record;
        int id;
    };
    std::vector<std::vector<Entry>> after(now.size() + 1);
    std::size_t follows = 0;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const CKesDPM_DPD_Serial* record = wanted[i];
        const int id = record->GetObjectId();
        const auto at = stored.find(id);
        if (at == stored.end() && readAt.count(id) != 0) {
            // Deleted by another program meanwhile: gone, unless its values changed here too.
            if (ValuesChanged(*record)) Conflict(*record);
            continue;
        }
        if (kept[i]) {
            follows = slotOf.at(id) + 1;
            continue;
        }
        after[follows].push_back({record, id});
        const auto along = carried.find(id);
        if (along == carried.end()) continue;
        for (const int other : along->second) after[follows].push_back({nullptr, other});
    }

    const auto write = [&](const Entry& entry, long long pos) {
        if (entry.record == nullptr) {
            batch.Add("UPDATE {S}.serials SET pos = $2 WHERE id = $1",
                      Params().Add(entry.id).Add(pos));
        } else if (stored.count(entry.id) == 0 || ValuesChanged(*entry.record)) {
            PutRecord(dpd, *entry.record, pos, &batch);
        } else {
            PlaceRecord(*entry.record, pos, batch);
        }
    };
    // Places between those of the neighbours when there is room, else the whole list is
    // placed anew above every place it holds, so that no write meets a place still taken.
    std::vector<std::pair<const Entry*, long long>> placed;
    bool room = true;
    for (std::size_t gap = 0; room && gap < after.size(); ++gap) {
        const std::vector<Entry>& entries = after[gap];
        if (entries.empty()) continue;
        const auto count = static_cast<long long>(entries.size());
        const long long low = gap == 0 ? -1 : now[gap - 1].pos;
        const long long high = gap == now.size() ? low + kPlaceStep * (count + 1) : now[gap].pos;
        const long long step = (high - low) / (count + 1);
        for (long long k = 0; room && k < count; ++k) {
            const long long pos = low + step * (k + 1);
            room = step > 0 && taken.insert(pos).second;
            placed.emplace_back(&entries[static_cast<std::size_t>(k)], pos);
        }
    }
    std::unordered_map<int, const CKesDPM_DPD_Serial*> mine;
    for (const CKesDPM_DPD_Serial* record : wanted) mine.emplace(record->GetObjectId(), record);
    if (room) {
        for (const auto& [entry, pos] : placed) write(*entry, pos);
        // Records kept in place whose values changed are written where they are.
        for (const Place& place : now) {
            const auto record = mine.find(place.id);
            if (record != mine.end() && ValuesChanged(*record->second))
                PutRecord(dpd, *record->second, place.pos, &batch);
        }
        return;
    }
    long long pos = m_lastPos.count(dpdKey) != 0 ? m_lastPos[dpdKey] : 0;
    for (std::size_t gap = 0; gap < after.size(); ++gap) {
        if (gap > 0) {
            const int id = now[gap - 1].id;
            const auto record = mine.find(id);
            write({record != mine.end() ? record->second : nullptr, id}, pos += kPlaceStep);
        }
        for (const Entry& entry : after[gap]) write(entry, pos += kPlaceStep);
    }
}

}  // namespace kesdpm
