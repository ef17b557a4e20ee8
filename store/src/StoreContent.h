#pragma once
// Everything a store holds, and the owner of every object of it.

#include <climits>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "StoreAccess.h"
#include "kesdpm/CKesDPMHistory.h"
#include "kesdpm/CKesDPMManager.h"

namespace kesdpm {

class StoreContent {
public:
    StoreContent();
    ~StoreContent();
    StoreContent(const StoreContent&) = delete;
    StoreContent& operator=(const StoreContent&) = delete;

    // Builders, each appending in store order. A key or id of 0 asks for a new one.
    CKesDPMLibraryManager* AddLibrary(const CString& name, int key = 0);
    CKesDPMDPD* AddDPD(CKesDPMLibraryManager& library, const CString& name, int key = 0);
    CKesDPMDPC* AddDPC(CKesDPMLibraryManager& library, const CString& name);
    void AddInclude(CKesDPMDPC& dpc, const CString& libraryName);
    CKesDPM_DPD_Property* AddProperty(CKesDPMDPD& dpd, int id, const CString& propertyAlias,
                                      const CString& paramAlias, const CString& unit,
                                      const CString& defValue);
    CKesDPM_DPD_Product* AddProduct(CKesDPMDPD& dpd, int id);
    // A record owned here and in no definition's list; its id is noted as used.
    CKesDPM_DPD_Serial* MakeSerial(int id);
    void ReserveSerials(std::size_t count) { m_arrSerial.reserve(count); }
    // Takes a record made with the public constructor: gives it the next id and keeps it.
    void Adopt(CKesDPM_DPD_Serial& serial);
    // A record a reader could not read: its row stays in the store, out of every list, and
    // its id stays taken.
    void LeaveOut(int id, std::u16string_view guid, const CString& definition, std::string problem);
    struct LeftOut {
        CKesDPMDamagedRecord record;
        bool removed = false;  // to be deleted from the store with the next save
    };
    std::vector<LeftOut>& Damaged() { return m_arrDamaged; }
    const std::vector<LeftOut>& Damaged() const { return m_arrDamaged; }
    void AddUnit(const CString& unitName, const CString& symbol);
    void AddTemplate(const CString& name);

    // A record changed since the last save, with what it held before its first change.
    struct ModifiedRecord {
        CKesDPM_DPD_Serial* serial;
        CKesDPMValueSnapshot savedValues;
        int savedProduct;
        int savedShape;
        int savedImage;
    };
    // The records whose Modified flag is set, each once, in the order they were changed;
    // called before the first change lands.
    void NoteModified(CKesDPM_DPD_Serial& serial);
    const std::vector<ModifiedRecord>& ModifiedSerials() const { return m_arrModified; }
    void ClearModified();
    // Puts every changed record that the file holds back as it was before its first change,
    // unmarked; the others (never saved) stay as they are, still marked.
    void RestoreModified(const std::unordered_set<const CKesDPM_DPD_Serial*>& saved);

    void NoteObjectId(int id) {
        if (id > m_nMaxObjectId) m_nMaxObjectId = id;
    }
    void NoteKey(int key) {
        // A key at the top of the range leaves the next one to collide (and be refused), not
        // to overflow.
        if (key >= m_nNextKey) m_nNextKey = key < INT_MAX ? key + 1 : INT_MAX;
    }
    int NextKey() const { return m_nNextKey; }
    // An object id no property, product or record holds: max + 1, or the smallest free
    // positive id once max has reached the top of the range.
    int NewObjectId();
    // Where new ids come from when several programs add to one store at once: each call
    // hands out a fresh range [first, first + count) that no other program is given, or
    // returns false (the ids then continue from max + 1).
    using IdSource = std::function<bool(int& first, int& count)>;
    void SetIdSource(IdSource source) {
        m_idSource = std::move(source);
        m_nIdNext = m_nIdEnd = 0;
    }

    CKesDPMLibraryManager* FindLibrary(const CString& name) const;
    const std::vector<Owned<CKesDPMLibraryManager>>& Libraries() const { return m_arrLibrary; }
    const std::vector<Owned<CKesDPM_DPD_Serial>>& AllSerials() const { return m_arrSerial; }
    CKesDPMCommonManager* Common() const { return m_pCommon.get(); }
    CKesDPMDPOUnit* UnitDPO() const { return m_pUnitDPO.get(); }
    CKesDPMTemplateManager* Templates() const { return m_pTemplates.get(); }

    // Set by LoadDocument: at the next save the whole content replaces what the file holds.
    bool m_bReplaceAll = false;
    // The history a loaded document brought, to replace the store's with that save; a
    // document without one keeps the store's history.
    bool m_bHasLoadedHistory = false;
    std::vector<CKesDPMHistoryEntry> m_loadedHistory;

private:
    std::vector<Owned<CKesDPMLibraryManager>> m_arrLibrary;
    std::vector<Owned<CKesDPMDPD>> m_arrDPD;
    std::vector<Owned<CKesDPMDPC>> m_arrDPC;
    std::vector<Owned<CKesDPM_DPC_Include>> m_arrInclude;
    std::vector<Owned<CKesDPM_DPD_Property>> m_arrProperty;
    std::vector<Owned<CKesDPM_DPD_Product>> m_arrProduct;
    std::vector<Owned<CKesDPM_DPD_Serial>> m_arrSerial;
    std::vector<ModifiedRecord> m_arrModified;
    std::vector<LeftOut> m_arrDamaged;
    std::vector<Owned<CKesDPM_DPOUNIT_Unit>> m_arrUnit;
    Owned<CKesDPMDPOUnit> m_pUnitDPO;
    Owned<CKesDPMCommonManager> m_pCommon;
    Owned<CKesDPMTemplateManager> m_pTemplates;
    int m_nMaxObjectId = 0;
    IdSource m_idSource;
    int m_nIdNext = 0;  // the rest of the range the source gave: [next, end)
    int m_nIdEnd = 0;
    int m_nNextKey = 1;
};

}  // namespace kesdpm
