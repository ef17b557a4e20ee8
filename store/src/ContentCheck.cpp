/*
 * Searches a finished content for names and object ids that occur twice and returns the text for
 * the first one found. Run checks the unit names, then goes library by library through library,
 * collection and definition names, and leaves the ids to DuplicateId. That one walks the objects
 * through EachId up to three times: to size the set of seen ids, to find a repeated id, and to
 * find where it occurred first. Nothing is changed, and the content must not change while the
 * check runs.
 */
#include "ContentCheck.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "document/StoreDocumentFormat.h"

namespace kesdpm {
namespace {

// Spelled as the document spells it, so that a place and a name read the same whoever found
// them.
std::string Quoted(const CString& name) { return docformat::Quote(name.ToUtf8()); }

// Indexes count from 0: Item("libraries", 1) gives libraries[1].
std::string Item(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// Ids are many and places few: a place is spelled only for the id seen twice.
struct IdPlace {
    std::size_t library;
    std::size_t dpd;
    // Points to a string literal given by EachId, so a place can be copied and kept after the walk
    // without owning any text.
    const char* list;
    std::size_t index;
};

// The place {1, 0, "products", 2} becomes libraries[1].dpds[0].products[2].id.
std::string Spelled(const IdPlace& place) {
    return Item(Item("libraries", place.library) + ".dpds", place.dpd) + "." +
           Item(place.list, place.index) + ".id";
}

// The ids seen so far. Ids are mostly dense from 1, so a bit per possible id is the cheap
// way for the open of a large store; sparse ones go to a hash set.
class SeenIds {
public:
    SeenIds(int maxId, std::size_t count) {
        // With 100 ids the limit is 64 * 100 + 4096 = 10496: a highest id of 10000 gets 10001
        // bits, one of 20000 goes to the hash set. The bits therefore stay in proportion to the
        // number of objects, even if a single id is huge.
        if (maxId > 0 && static_cast<std::size_t>(maxId) <= 64 * count + 4096) {
            m_bits.resize(static_cast<std::size_t>(maxId) + 1);
        } else {
            m_sparse.reserve(count);
        }
    }
    // False when the id was seen before.
    bool Insert(int id) {
        // A negative id cannot be an index and goes to the hash set even when bits are in use. An
        // id above the maxId given to the constructor must not be passed, as the index is not
        // checked.
        if (m_bits.empty() || id < 0) return m_sparse.insert(id).second;
        const auto index = static_cast<std::size_t>(id);
        if (m_bits[index]) return false;
        m_bits[index] = true;
        return true;
    }

private:
    std::vector<bool> m_bits;
    std::unordered_set<int> m_sparse;
};

class ContentWalk {
public:
    std::string Run(const StoreContent& content);

private:
    // Calls `visit` for every id of the definitions' objects in store order; stops when it
    // returns false.
    template <class Visit>
    static void EachId(const StoreContent& content, Visit&& visit);
    std::string DuplicateId(const StoreContent& content);
};

template <class Visit>
void ContentWalk::EachId(const StoreContent& content, Visit&& visit) {
    const auto& libraries = content.Libraries();
    for (std::size_t i = 0; i < libraries.size(); ++i) {
        const auto& dpds = StoreAccess::Dpds(*libraries[i]);
        for (std::size_t j = 0; j < dpds.size(); ++j) {
            const auto list = [&](const auto& objects, const char* name) {
                for (std::size_t k = 0; k < objects.size(); ++k) {
                    if (!visit(objects[k]->GetObjectId(), IdPlace{i, j, name, k})) return false;
                }
                return true;
            };
            // The || stops at the first list whose visit returned false, and the return then
            // leaves both outer loops, so nothing is visited after a stop.
            if (!list(StoreAccess::Properties(*dpds[j]), "properties") ||
                !list(StoreAccess::Products(*dpds[j]), "products") ||
                !list(StoreAccess::Serials(*dpds[j]), "serials")) {
                return;
            }
        }
    }
}

std::string ContentWalk::DuplicateId(const StoreContent& content) {
    int maxId = 0;
    std::size_t count = 0;
    EachId(content, [&](int id, const IdPlace&) {
        maxId = std::max(maxId, id);
        ++count;
        return true;
    });
    SeenIds seen(maxId, count);
    int twice = 0;
    IdPlace second{};
    // One set serves all three lists of all definitions, so a product with the id of a record in
    // another library is found too.
    EachId(content, [&](int id, const IdPlace& place) {
        if (seen.Insert(id)) return true;
        twice = id;
        second = place;
        return false;
    });
    if (twice == 0) return {};
    IdPlace first{};
    // The first place was not kept during the search, so it is looked up again, at a cost that
    // arises only on a fault. The walk has the same order and therefore stops at the earlier of
    // the two.
    EachId(content, [&](int id, const IdPlace& place) {
        if (id != twice) return true;
        first = place;
        return false;
    });
    return Spelled(second) + ": duplicate object id " + std::to_string(twice) + " (also at " +
           Spelled(first) + ")";
}

std::string ContentWalk::Run(const StoreContent& content) {
    // The set holds views of the names in the content, not copies. Names are compared exactly, so
    // two that differ only in case are both accepted.
    std::unordered_set<std::u16string_view> units;
    const auto& unitList = StoreAccess::Units(*content.UnitDPO());
    for (std::size_t i = 0; i < unitList.size(); ++i) {
        const CString& name = StoreAccess::UnitName(*unitList[i]);
        if (!units.insert(name.str()).second) {
            return Item("units", i) + ".unit: duplicate unit " + Quoted(name);
        }
    }
    std::unordered_set<std::u16string_view> libraries;
    const auto& libraryList = content.Libraries();
    for (std::size_t i = 0; i < libraryList.size(); ++i) {
        const CKesDPMLibraryManager& library = *libraryList[i];
        const std::string path = Item("libraries", i);
        if (!libraries.insert(StoreAccess::Name(library).str()).second) {
            return path + ".name: duplicate library name " + Quoted(StoreAccess::Name(library));
        }
        // Made anew for each library, so two libraries may use the same collection name.
        // Definitions have their own set below and may share a name with a collection.
        std::unordered_set<std::u16string_view> collections;
        const auto& dpcs = StoreAccess::Dpcs(library);
        for (std::size_t j = 0; j < dpcs.size(); ++j) {
            if (!collections.insert(StoreAccess::Name(*dpcs[j]).str()).second) {
                return Item(path + ".dpcs", j) + ".name: duplicate collection name " +
                       Quoted(StoreAccess::Name(*dpcs[j]));
            }
        }
        std::unordered_set<std::u16string_view> definitions;
        const auto& dpds = StoreAccess::Dpds(library);
        for (std::size_t j = 0; j < dpds.size(); ++j) {
            if (!definitions.insert(StoreAccess::Name(*dpds[j]).str()).second) {
                return Item(path + ".dpds", j) + ".name: duplicate definition name " +
                       Quoted(StoreAccess::Name(*dpds[j]));
            }
        }
    }
    return DuplicateId(content);
}

}  // namespace

std::string FindContentFault(const StoreContent& content) { return ContentWalk().Run(content); }

}  // namespace kesdpm
