#pragma once
// A library of the store with its definitions (DPD) and collections (DPC).

#include "kes/CString.h"
#include "kes/CStringArray.h"
#include "kesdpm/KesTypes.h"

class CKesDPMDPD;

class CKesDPM_DPC_Include {
public:
    CString GetLibraryName() const;
    // STORE-INTERNALS
};

class CKesDPMDPC {
public:
    CString GetDPCName() const;
    KES::ErrorStatus GetAllInclude(CStoreList<CKesDPM_DPC_Include*>& list, int flag = 0);
    // STORE-INTERNALS
};

class CKesDPMLibraryManager {
public:
    CString GetLibraryName() const;
    // Names of the definitions in store order; non-zero on success.
    int GetAllDPDName(CStringArray& names);
    KES::ErrorStatus GetDPD(const CString& name, CKesDPMDPD*& dpd);
    KES::ErrorStatus GetDPC(const CString& name, CKesDPMDPC*& dpc);
    // Appends a new, empty definition of that name.
    KES::ErrorStatus CreateDPD(const CString& name, CKesDPMDPD*& dpd);
    // STORE-INTERNALS
};
