#pragma once
// The one door from a material into its type's private part: the property ids its values
// are made from, and the renames the type's user-list index follows (of user materials and
// of those of New waiting for Add). The type is otherwise closed to its materials (the
// type, which loads and saves them, reaches into them).

#include "kesmaterial/CMaterialTypeItem.h"

namespace kesmaterial::detail {

struct MaterialTypeLink {
    static const PropIdRef& PropIds(const CMaterialTypeItem& type) { return type.m_propIds; }
    static void NameChanged(CMaterialTypeItem& owner, const CString& strOld,
                            const CString& strNew) {
        owner.OnUserNameChanged(strOld, strNew);
    }
    static void WaitingNameChanged(CMaterialTypeItem& madeBy, const CString& strOld,
                                   const CString& strNew) {
        madeBy.OnWaitingNameChanged(strOld, strNew);
    }
    static void IdChanged(CMaterialTypeItem& owner, KesLong nOld, KesLong nNew) {
        owner.OnUserIdChanged(nOld, nNew);
    }
};

}  // namespace kesmaterial::detail
