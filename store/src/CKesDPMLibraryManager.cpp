/*
 * Answers lookups inside one library by walking its lists in order and comparing names for
 * equality; the first match wins. Definitions are created through the content the library belongs
 * to, after a check that the name is free.
 */
#include "kesdpm/CKesDPMLibraryManager.h"

#include "StoreAccess.h"
#include "StoreContent.h"

using KES::ErrorStatus;

CKesDPM_DPC_Include::CKesDPM_DPC_Include(CString libraryName)
    : m_strLibraryName(std::move(libraryName)) {}
CKesDPM_DPC_Include::~CKesDPM_DPC_Include() = default;

CString CKesDPM_DPC_Include::GetLibraryName() const { return m_strLibraryName; }

CKesDPMDPC::CKesDPMDPC(CString name) : m_strDPCName(std::move(name)) {}
CKesDPMDPC::~CKesDPMDPC() = default;

CString CKesDPMDPC::GetDPCName() const { return m_strDPCName; }

ErrorStatus CKesDPMDPC::GetAllInclude(CStoreList<CKesDPM_DPC_Include*>& list, int /*flag*/) {
    list.RemoveAll();
    for (CKesDPM_DPC_Include* include : m_arrInclude) list.Add(include);
    return KES::eOk;
}

// The content is kept as a plain pointer that CreateDPD uses, so it must outlive the library.
CKesDPMLibraryManager::CKesDPMLibraryManager(kesdpm::StoreContent* content, int key, CString name)
    : m_pContent(content), m_nKey(key), m_strLibraryName(std::move(name)) {}
CKesDPMLibraryManager::~CKesDPMLibraryManager() = default;

CString CKesDPMLibraryManager::GetLibraryName() const { return m_strLibraryName; }

// Returns 1 for an empty library too; the list is then simply empty.
int CKesDPMLibraryManager::GetAllDPDName(CStringArray& names) {
    names.RemoveAll();
    for (const CKesDPMDPD* dpd : m_arrDPD) names.Add(kesdpm::StoreAccess::Name(*dpd));
    return 1;
}

ErrorStatus CKesDPMLibraryManager::GetDPD(const CString& name, CKesDPMDPD*& dpd) {
    // Cleared before the search, so that a caller who ignores the status finds null and not an old
    // pointer.
    dpd = nullptr;
    for (CKesDPMDPD* candidate : m_arrDPD) {
        if (kesdpm::StoreAccess::Name(*candidate) == name) {
            dpd = candidate;
            return KES::eOk;
        }
    }
    return KES::eNotFound;
}

ErrorStatus CKesDPMLibraryManager::GetDPC(const CString& name, CKesDPMDPC*& dpc) {
    dpc = nullptr;
    for (CKesDPMDPC* candidate : m_arrDPC) {
        if (kesdpm::StoreAccess::Name(*candidate) == name) {
            dpc = candidate;
            return KES::eOk;
        }
    }
    return KES::eNotFound;
}

// When the name is taken, dpd stays null and does not point to the existing definition; GetDPD
// fetches that one.
ErrorStatus CKesDPMLibraryManager::CreateDPD(const CString& name, CKesDPMDPD*& dpd) {
    dpd = nullptr;
    for (const CKesDPMDPD* existing : m_arrDPD) {
        if (kesdpm::StoreAccess::Name(*existing) == name) return KES::eExists;
    }
    dpd = m_pContent->AddDPD(*this, name);
    return KES::eOk;
}
