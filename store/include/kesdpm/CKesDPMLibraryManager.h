#pragma once
// A library of the store with its definitions (DPD) and collections (DPC).

#include <vector>

#include "kes/CString.h"
#include "kes/CStringArray.h"
#include "kesdpm/KesDPMExport.h"
#include "kesdpm/KesTypes.h"

class CKesDPMDPD;

class KESDPM_API CKesDPM_DPC_Include {
public:
    CString GetLibraryName() const;

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    explicit CKesDPM_DPC_Include(CString libraryName);
    ~CKesDPM_DPC_Include();

    CString m_strLibraryName;
};

class KESDPM_API CKesDPMDPC {
public:
    CString GetDPCName() const;
    KES::ErrorStatus GetAllInclude(CStoreList<CKesDPM_DPC_Include*>& list, int flag = 0);

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    explicit CKesDPMDPC(CString name);
    ~CKesDPMDPC();

    CString m_strDPCName;
    std::vector<CKesDPM_DPC_Include*> m_arrInclude;
};

class KESDPM_API CKesDPMLibraryManager {
public:
    CString GetLibraryName() const;
    // Names of the definitions in store order; non-zero on success.
    int GetAllDPDName(CStringArray& names);
    KES::ErrorStatus GetDPD(const CString& name, CKesDPMDPD*& dpd);
    KES::ErrorStatus GetDPC(const CString& name, CKesDPMDPC*& dpc);
    // Appends a new, empty definition of that name.
    KES::ErrorStatus CreateDPD(const CString& name, CKesDPMDPD*& dpd);

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    CKesDPMLibraryManager(kesdpm::StoreContent* content, int key, CString name);
    ~CKesDPMLibraryManager();

    kesdpm::StoreContent* m_pContent;  // owns the library and everything in it
    int m_nKey;                        // the store's own key of the library, never shown
    CString m_strLibraryName;
    std::vector<CKesDPMDPD*> m_arrDPD;
    std::vector<CKesDPMDPC*> m_arrDPC;
};
