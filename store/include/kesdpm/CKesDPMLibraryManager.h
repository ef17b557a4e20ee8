#pragma once
/// @file
/// A library of the store with its definitions (DPD) and collections (DPC).

#include <vector>

#include "kes/CString.h"
#include "kes/CStringArray.h"
#include "kesdpm/KesDPMExport.h"
#include "kesdpm/KesTypes.h"

class CKesDPMDPD;

/// One entry of a collection's include list: it names another library. Made and owned by
/// the store.
class KESDPM_API CKesDPM_DPC_Include {
public:
    CString GetLibraryName() const;  ///< The name of the library included.

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    explicit CKesDPM_DPC_Include(CString libraryName);
    ~CKesDPM_DPC_Include();

    CString m_strLibraryName;
};

/// A collection (DPC) of a library, such as the user library's "材质", whose include list
/// names the system library. Made and owned by the store.
class KESDPM_API CKesDPMDPC {
public:
    CString GetDPCName() const;  ///< Unique within its library.
    /// Empties `list` and fills it with the include entries in the store's order; `flag` is
    /// not read. @return KES::eOk.
    KES::ErrorStatus GetAllInclude(CStoreList<CKesDPM_DPC_Include*>& list, int flag = 0);

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    explicit CKesDPMDPC(CString name);
    ~CKesDPMDPC();

    CString m_strDPCName;
    std::vector<CKesDPM_DPC_Include*> m_arrInclude;
};

/// A library of the store, such as "User" or "System": its definitions and collections,
/// in the store's order. Made and owned by the store; CKesDPMManager::GetLibrary hands it
/// out. Names are compared whole and case-sensitively.
class KESDPM_API CKesDPMLibraryManager {
public:
    CString GetLibraryName() const;  ///< Unique within the store.
    /// Empties `names` and fills it with the names of the definitions in store order.
    /// @return 1 (success).
    int GetAllDPDName(CStringArray& names);
    /// The definition of that name in `dpd`, null when there is none.
    /// @return KES::eOk, or KES::eNotFound.
    KES::ErrorStatus GetDPD(const CString& name, CKesDPMDPD*& dpd);
    /// The collection of that name in `dpc`, null when there is none.
    /// @return KES::eOk, or KES::eNotFound.
    KES::ErrorStatus GetDPC(const CString& name, CKesDPMDPC*& dpc);
    /// Appends a new, empty definition of that name, given in `dpd`; the next SaveWork
    /// writes it. @return KES::eOk, or KES::eExists (and `dpd` null) when the library has
    /// a definition of that name.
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
