#pragma once
// The process-wide store: libraries, units, templates, and persisting.

#include <memory>
#include <string>
#include <vector>

#include "kes/CString.h"
#include "kesdpm/KesDPMExport.h"
#include "kesdpm/KesTypes.h"

class CKesDPMLibraryManager;
namespace kesdpm {
class StoreState;
}

class KESDPM_API CKesDPM_DPOUNIT_Unit {
public:
    CString GetUnitName() const;
    CString GetSymbol() const;

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    CKesDPM_DPOUNIT_Unit(CString unitName, CString symbol);
    ~CKesDPM_DPOUNIT_Unit();

    CString m_strUnitName;
    CString m_strSymbol;
};

class KESDPM_API CKesDPMDPOUnit {
public:
    // Leaves unit untouched (null when the caller set it so) for a unit it does not hold.
    KES::ErrorStatus GetUnit(const CString& unit, CKesDPM_DPOUNIT_Unit*& found, int flag = 0);

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    CKesDPMDPOUnit();
    ~CKesDPMDPOUnit();

    std::vector<CKesDPM_DPOUNIT_Unit*> m_arrUnit;
};

class KESDPM_API CKesDPMCommonManager {
public:
    CKesDPMDPOUnit* GetUnitDPO();

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    explicit CKesDPMCommonManager(CKesDPMDPOUnit* unitDPO);
    ~CKesDPMCommonManager();

    CKesDPMDPOUnit* m_pUnitDPO;  // the store's
};

class KESDPM_API CKesDPMTemplateManager {
public:
    bool HasDPT(const CString& name);

private:
    friend class kesdpm::StoreAccess;
    friend struct kesdpm::StoreDeleter;
    CKesDPMTemplateManager();
    ~CKesDPMTemplateManager();

    std::vector<CString> m_arrTemplateName;
};

class KESDPM_API CKesDPMManager {
public:
    static CKesDPMManager* GetKesDPMManager();

    KES::ErrorStatus GetLibrary(const CString& name, CKesDPMLibraryManager*& library);
    CKesDPMCommonManager* GetCommonManager();
    CKesDPMTemplateManager* GetTemplateManager();
    // Writes every change made through store objects since the last successful save, in
    // one transaction. On failure the file is as it was and the changes stay pending.
    KES::ErrorStatus SaveWork();

    // ---- Host side: what a host program does before it builds a catalogue. ----
    // Reads the whole store of an existing file into memory. Refuses (and never writes to)
    // a file that is not a store of ours. A read-only file opens; its SaveWork fails.
    KES::ErrorStatus Open(const std::string& path);
    // Makes a new, empty store for a path that must not exist. The file appears at the path
    // with the first successful SaveWork, whole, so that a program killed before leaves no
    // half-made store; a SaveWork that finds the path taken meanwhile fails with eExists.
    KES::ErrorStatus Create(const std::string& path);
    // An empty store without a file; SaveWork succeeds and writes nothing.
    void OpenInMemory();
    // Drops the store and every object of it; pointers into it become invalid.
    void Close();
    bool IsOpen() const;
    const std::string& GetPath() const;  // empty for a store in memory

    // Replaces the whole content with a store document (JSON). The document is checked
    // first; on error the store is unchanged. The new content is pending until SaveWork.
    KES::ErrorStatus LoadDocument(const std::string& json);
    std::string DumpDocument() const;

    // A one-line English message for the last failed host call or SaveWork.
    const std::string& GetLastError() const;
    // The status of the last failed host call or SaveWork (eOk before any failure), so that
    // a caller can tell a conflicting or read-only file from other failures.
    KES::ErrorStatus GetLastStatus() const;

    // Records made with the public constructor while no store is open belong to the manager
    // and are freed by the next Open, Create, OpenInMemory or Close, or at process exit.

private:
    friend class kesdpm::StoreAccess;
    CKesDPMManager();
    ~CKesDPMManager();
    CKesDPMManager(const CKesDPMManager&) = delete;
    CKesDPMManager& operator=(const CKesDPMManager&) = delete;

    KES::ErrorStatus Fail(KES::ErrorStatus status, std::string message);

    // The open store (or, when none is open, an empty one that is not open).
    std::unique_ptr<kesdpm::StoreState> m_pState;
    std::string m_strLastError;
    KES::ErrorStatus m_eLastStatus = KES::eOk;
};
