#pragma once
// The store's own access to the private parts of its public classes. Everything inside
// store/src goes through here; nothing outside the store includes this header.

#include <memory>
#include <utility>

#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMLibraryManager.h"
#include "kesdpm/CKesDPMManager.h"

namespace kesdpm {

class ValueBlock;

// Deletes store objects, whose destructors are private.
struct StoreDeleter {
    template <typename T>
    void operator()(T* object) const noexcept {
        delete object;
    }
};

template <typename T>
using Owned = std::unique_ptr<T, StoreDeleter>;

class StoreAccess {
public:
    template <typename T, typename... Args>
    static Owned<T> Make(Args&&... args) {
        return Owned<T>(new T(std::forward<Args>(args)...));
    }

    // Serial records
    static std::u16string_view Guid(const CKesDPM_DPD_Serial& s) {
        return s.m_values.GetGuidView();
    }
    static void SetGuid(CKesDPM_DPD_Serial& s, std::u16string_view guid);
    // The record's block of texts (null: no GUID, no values); SetValues adopts the
    // reference it is given.
    static const ValueBlock* Values(const CKesDPM_DPD_Serial& s) { return s.m_values.m_pBlock; }
    static const ValueBlock* Values(const CKesDPMValueSnapshot& v) { return v.m_pBlock; }
    static void SetValues(CKesDPM_DPD_Serial& s, const ValueBlock* adopted) {
        CKesDPMValueSnapshot taken;
        taken.m_pBlock = adopted;
        s.m_values = std::move(taken);
    }
    static void RestoreValues(CKesDPM_DPD_Serial& s, CKesDPMValueSnapshot&& values) {
        s.m_values = std::move(values);
    }
    static void SetIds(CKesDPM_DPD_Serial& s, int product, int shape, int image) {
        s.m_nProductId = product;
        s.m_nShapeId = shape;
        s.m_nImageId = image;
    }
    static void SetObjectId(CKesDPM_DPD_Serial& s, int id) { s.m_nObjectId = id; }
    // The definition whose list holds the record now, or null.
    static const CKesDPMDPD* Owner(const CKesDPM_DPD_Serial& s) {
        const CKesDPMDPD* d = s.m_pOwnerDPD;
        return d != nullptr && s.m_nOwnerList == d->m_nListGeneration ? d : nullptr;
    }
    // The record joins the definition's list (the caller appends it there).
    static void SetOwner(CKesDPM_DPD_Serial& s, CKesDPMDPD& d) {
        s.m_pOwnerDPD = &d;
        s.m_nOwnerList = d.m_nListGeneration;
    }
    static bool& Modified(CKesDPM_DPD_Serial& s) { return s.m_bModified; }
    static bool Modified(const CKesDPM_DPD_Serial& s) { return s.m_bModified; }
    // Gives a record made with the public constructor to the open store.
    static void RegisterNewSerial(CKesDPM_DPD_Serial& serial);
    // Marks a record changed since the last save and tells the store, which then looks at
    // the changed records alone. Called before the change, so that the store keeps what the
    // record held (for DiscardWork).
    static void MarkModified(CKesDPM_DPD_Serial& serial);

    // Definitions
    static int Key(const CKesDPMDPD& d) { return d.m_nKey; }
    static void SetKey(CKesDPMDPD& d, int key) { d.m_nKey = key; }
    static std::vector<CKesDPM_DPD_Property*>& Properties(CKesDPMDPD& d) { return d.m_arrProperty; }
    static const std::vector<CKesDPM_DPD_Property*>& Properties(const CKesDPMDPD& d) {
        return d.m_arrProperty;
    }
    static std::vector<CKesDPM_DPD_Product*>& Products(CKesDPMDPD& d) { return d.m_arrProduct; }
    static const std::vector<CKesDPM_DPD_Product*>& Products(const CKesDPMDPD& d) {
        return d.m_arrProduct;
    }
    static std::vector<CKesDPM_DPD_Serial*>& Serials(CKesDPMDPD& d) { return d.m_arrSerial; }
    static const std::vector<CKesDPM_DPD_Serial*>& Serials(const CKesDPMDPD& d) {
        return d.m_arrSerial;
    }
    static std::vector<const CKesDPM_DPD_Serial*>& SavedSerials(CKesDPMDPD& d) {
        return d.m_arrSavedSerial;
    }
    static const std::vector<const CKesDPM_DPD_Serial*>& SavedSerials(const CKesDPMDPD& d) {
        return d.m_arrSavedSerial;
    }
    static std::uint64_t& ListGeneration(CKesDPMDPD& d) { return d.m_nListGeneration; }
    static bool& Saved(CKesDPMDPD& d) { return d.m_bSaved; }
    static bool Saved(const CKesDPMDPD& d) { return d.m_bSaved; }
    static const CString& Name(const CKesDPMDPD& d) { return d.m_strDPDName; }

    // Properties
    static const CString& PropertyAlias(const CKesDPM_DPD_Property& p) {
        return p.m_strPropertyAlias;
    }
    static const CString& ParamAlias(const CKesDPM_DPD_Property& p) { return p.m_strParamAlias; }
    static const CString& Unit(const CKesDPM_DPD_Property& p) { return p.m_strUnit; }
    static const CString& DefValue(const CKesDPM_DPD_Property& p) { return p.m_strDefValue; }

    // Libraries and collections
    static int Key(const CKesDPMLibraryManager& l) { return l.m_nKey; }
    static const CString& Name(const CKesDPMLibraryManager& l) { return l.m_strLibraryName; }
    static std::vector<CKesDPMDPD*>& Dpds(CKesDPMLibraryManager& l) { return l.m_arrDPD; }
    static const std::vector<CKesDPMDPD*>& Dpds(const CKesDPMLibraryManager& l) {
        return l.m_arrDPD;
    }
    static std::vector<CKesDPMDPC*>& Dpcs(CKesDPMLibraryManager& l) { return l.m_arrDPC; }
    static const std::vector<CKesDPMDPC*>& Dpcs(const CKesDPMLibraryManager& l) {
        return l.m_arrDPC;
    }
    static const CString& Name(const CKesDPMDPC& c) { return c.m_strDPCName; }
    static std::vector<CKesDPM_DPC_Include*>& Includes(CKesDPMDPC& c) { return c.m_arrInclude; }
    static const std::vector<CKesDPM_DPC_Include*>& Includes(const CKesDPMDPC& c) {
        return c.m_arrInclude;
    }
    static const CString& LibraryName(const CKesDPM_DPC_Include& i) { return i.m_strLibraryName; }

    // Units and templates
    static std::vector<CKesDPM_DPOUNIT_Unit*>& Units(CKesDPMDPOUnit& u) { return u.m_arrUnit; }
    static const std::vector<CKesDPM_DPOUNIT_Unit*>& Units(const CKesDPMDPOUnit& u) {
        return u.m_arrUnit;
    }
    static const CString& UnitName(const CKesDPM_DPOUNIT_Unit& u) { return u.m_strUnitName; }
    static const CString& Symbol(const CKesDPM_DPOUNIT_Unit& u) { return u.m_strSymbol; }
    static std::vector<CString>& TemplateNames(CKesDPMTemplateManager& t) {
        return t.m_arrTemplateName;
    }
    static const std::vector<CString>& TemplateNames(const CKesDPMTemplateManager& t) {
        return t.m_arrTemplateName;
    }

    // The manager
    static StoreState& State(CKesDPMManager& m) { return *m.m_pState; }
    static void NewGeneration(CKesDPMManager& m) { m.NewGeneration(); }
};

}  // namespace kesdpm
