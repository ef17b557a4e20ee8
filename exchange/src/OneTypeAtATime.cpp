#include "kesmaterial/exchange/OneTypeAtATime.h"

#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialTypeProp.h"

namespace kesmaterial::exchange {

OneTypeAtATime::OneTypeAtATime(CMaterialManage& manage) : m_manage(manage) {}

OneTypeAtATime::~OneTypeAtATime() {
    if (m_nWorkHolder != 0) CKesDPMManager::GetKesDPMManager()->RemoveWorkHolder(m_nWorkHolder);
}

CMaterialTypeItem* OneTypeAtATime::At(int nType) {
    if (m_bFailed || nType < 0 || (m_nPastLast >= 0 && nType >= m_nPastLast)) return nullptr;
    if (nType != m_nBuilt) {
        m_nBuilt = -1;
        if (!m_manage.InitOnly(nType)) {
            m_bFailed = true;
            return nullptr;
        }
        // The first build has taken in what other programs saved; the later ones must see
        // the same store. The holder is asked only when another program saved.
        if (m_nWorkHolder == 0)
            m_nWorkHolder = CKesDPMManager::GetKesDPMManager()->AddWorkHolder([] { return true; });
        if (m_manage.GetCount() == 0) {
            m_nPastLast = nType;
            return nullptr;
        }
        m_nBuilt = nType;
    }
    CMaterialTypeItem* pType = m_manage.GetItem(0);
    const auto at = static_cast<std::size_t>(nType);
    if (at >= m_arrNames.size()) m_arrNames.resize(at + 1);
    if (!m_arrNames[at]) m_arrNames[at] = pType->GetTypeName();
    return pType;
}

int OneTypeAtATime::Find(const CString& strTypeName) {
    for (int i = 0;; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // A type whose name an earlier build saw is not built again to be compared.
        if ((at >= m_arrNames.size() || !m_arrNames[at]) && At(i) == nullptr) return -1;
        if (*m_arrNames[at] == strTypeName) return i;
    }
}

CString OneTypeAtATime::ValueOf(CMaterialLibItem& item, CMaterialTypeProp& prop) {
    // A loaded material always has its record; its values are made from the record's
    // columns, one per property definition, and unchanged they still say what it says.
    CKesDPM_DPD_Serial* pSerial = item.GetSerial();
    return pSerial != nullptr ? pSerial->GetValue(static_cast<int>(prop.GetPropId())) : CString();
}

}  // namespace kesmaterial::exchange
