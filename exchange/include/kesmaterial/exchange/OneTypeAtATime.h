#pragma once
/// @file
/// A catalogue built one type at a time, for an export of every material: it holds one
/// type's materials at a time instead of the whole catalogue's.

#include <optional>
#include <vector>

#include "kes/CString.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/exchange/ExchangeExport.h"

namespace kesmaterial::exchange {

/// Builds the types of `manage` one at a time (CMaterialManage::InitOnly), each as Init
/// builds it, the one before destroyed. After the first build the store takes in no other
/// program's save until this is destroyed, so that every type comes from the same state of
/// the store, as a whole catalogue's do.
class KESMATERIAL_EXCHANGE_API OneTypeAtATime {
public:
    /// Over a catalogue that this walks: whatever it holds is destroyed at the first build.
    explicit OneTypeAtATime(CMaterialManage& manage);
    ~OneTypeAtATime();  ///< Lets the store take in other programs' saves again.
    OneTypeAtATime(const OneTypeAtATime&) = delete;
    OneTypeAtATime& operator=(const OneTypeAtATime&) = delete;

    /// The type at position `nType` of Init's types, built alone (or as it is, when it is
    /// the one built last); null past the last type, or when the catalogue cannot be started
    /// (Failed, and the store's GetLastStatus tells why).
    CMaterialTypeItem* At(int nType);
    /// The position of the first type called `strTypeName` (as GetItemSetByType finds it),
    /// each type built in turn until it is found; -1 when there is none, or on failure.
    int Find(const CString& strTypeName);
    /// Whether a build failed as Init fails.
    bool Failed() const { return m_bFailed; }

    /// The value a material of a type just built holds for `prop`, read from its record as
    /// GetPropW(prop's id) would give it, without making the material's values: an export
    /// reads each value once. Only for materials whose values are as their record holds them.
    static CString ValueOf(CMaterialLibItem& item, CMaterialTypeProp& prop);

private:
    CMaterialManage& m_manage;
    int m_nBuilt = -1;     // the position of the type `m_manage` holds; -1: none
    int m_nPastLast = -1;  // a position where no type stands, once a build found one
    int m_nWorkHolder = 0;
    bool m_bFailed = false;
    std::vector<std::optional<CString>> m_arrNames;  // of the types built so far, by position
};

}  // namespace kesmaterial::exchange
