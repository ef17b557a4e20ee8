#include "StoreSession.h"

#include <filesystem>
#include <system_error>

#include "ExitCode.h"
#include "RecordOutput.h"
#include "kes/StandardCatalogue.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesdpm/StoreLocation.h"

namespace kesmaterial {

bool StoreSession::Open(const StoreLocation& location, std::string& error, bool makeMissing) {
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    m_strPath = location.path;
    KES::ErrorStatus opened = store.Open(location.path);
    if (opened == KES::eNotFound && !makeMissing && !kesdpm::IsServerStore(location.path)) {
        // A mistyped path read from must not leave a new store behind.
        const std::string shown = FieldText(kesdpm::ShownLocation(location.path));
        error = "no store at '" + shown + "' (kesmaterial --store '" + shown + "' init makes one)";
        return false;
    }
    if (opened == KES::eNotFound) {
        // No store there yet (no file; on a server, a database without the store): the
        // first user sets it up with the standard catalogue. eExists: another program made
        // it meanwhile (or a link points nowhere), so it is opened, or its failure told.
        const KES::ErrorStatus created = Create(location, error);
        if (created == KES::eOk) return true;
        if (created != KES::eExists) return false;
        opened = store.Open(location.path);
    }
    if (opened != KES::eOk) {
        error = store.GetLastError();
        return false;
    }
    return true;
}

int StoreSession::Init(const StoreLocation& location, std::string& error) {
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    m_strPath = location.path;
    const std::string shown = FieldText(kesdpm::ShownLocation(location.path));
    KES::ErrorStatus status = store.Open(location.path);
    if (status == KES::eOk) {
        store.Close();
        error = "a store is already at '" + shown + "'";
        return kExitRejected;
    }
    if (status != KES::eNotFound) {
        // Something that is no store of ours, or cannot be read: it is never written over.
        error = store.GetLastError();
        return kExitStore;
    }
    status = Create(location, error);
    if (status == KES::eExists) {
        error = "a store is already at '" + shown + "'";
        return kExitRejected;
    }
    return status == KES::eOk ? kExitOk : kExitStore;
}

KES::ErrorStatus StoreSession::Create(const StoreLocation& location, std::string& error) {
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    if (location.isUserDefault) {
        std::error_code failed;
        std::filesystem::create_directories(std::filesystem::path(location.path).parent_path(),
                                            failed);
        if (failed) {
            error =
                "cannot create the folder of store '" + location.path + "': " + failed.message();
            return KES::eIoError;
        }
    }
    const KES::ErrorStatus created = store.Create(location.path);
    if (created != KES::eOk) {
        error = store.GetLastError();
        return created;
    }
    const std::string_view document = StandardCatalogueDocument();
    KES::ErrorStatus saved = store.LoadDocument(std::string(document));
    if (saved == KES::eOk) saved = store.SaveWork();
    if (saved != KES::eOk) {
        error = "cannot create store '" + kesdpm::ShownLocation(location.path) +
                "': " + store.GetLastError();
        // The new store reaches its path only with its first save, so there is nothing to
        // remove; eExists: another program made a store there meanwhile, to be opened.
        store.Close();
        return saved == KES::eExists ? KES::eExists : KES::eFailed;
    }
    m_bCreated = true;
    return KES::eOk;
}

void StoreSession::DiscardCreated() {
    if (!m_bCreated) return;
    // A store set up on a server stays: other programs may be using it already.
    if (kesdpm::IsServerStore(m_strPath)) {
        m_bCreated = false;
        return;
    }
    CKesDPMManager::GetKesDPMManager()->Close();
    std::error_code ignored;
    std::filesystem::remove(m_strPath, ignored);
    std::filesystem::remove(m_strPath + "-journal", ignored);
    m_bCreated = false;
}

}  // namespace kesmaterial
