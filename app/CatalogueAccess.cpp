/*
 * Carries a command from its raw arguments to a saved catalogue. The store is opened before the
 * catalogue starts over it, materials are then looked up by GUID, and saving comes last. Failures
 * are reported through the context, whose exit status the caller passes on. The context's Tries()
 * links repeated runs of one command: it holds the values each material had when first read and
 * the GUID already printed, so a redone change can detect foreign edits and keep its GUID.
 */
#include "CatalogueAccess.h"

#include "ExitCode.h"
#include "RecordOutput.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesdpm/GuidText.h"
#include "kesdpm/StoreLocation.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/MaterialValueCheck.h"
#include "kesmaterial/CatalogueTexts.h"

namespace kesmaterial {

int ReadTexts(CommandContext& context, std::vector<CString>& texts) {
    texts.clear();
    const auto& arguments = context.Arguments();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        CString text;
        if (!CString::TryFromUtf8(arguments[i], text)) {
            // Counted from one for the user: arguments[0] is reported as argument 1.
            return context.Fail(kExitRejected, "argument " + std::to_string(i + 1) +
                                                   " of the command is not valid UTF-8");
        }
        texts.push_back(std::move(text));
    }
    return kExitOk;
}

int StartCatalogue(CommandContext& context, CMaterialManage& manage) {
    if (const int status = context.OpenStore(); status != kExitOk) return status;
    // Init comes after OpenStore, because the catalogue is read from the store opened there.
    if (!manage.Init()) return NoCatalogue(context);
    return kExitOk;
}

int NoCatalogue(CommandContext& context) {
    return context.Fail(kExitStore,
                        "store '" +
                            kesdpm::ShownLocation(CKesDPMManager::GetKesDPMManager()->GetPath()) +
                            "' holds no material catalogue (it needs the library \"User\" with "
                            "its DPC \"材质\", and the system library that DPC includes)");
}

FoundMaterial FindMaterial(CMaterialManage& manage, const CString& strGuid) {
    FoundMaterial found;
    found.pItem = manage.FindItem(strGuid, &found.pType);
    return found;
}

int FindMaterial(CommandContext& context, CMaterialManage& manage, const CString& strGuid,
                 bool bSystemToo, FoundMaterial& found) {
    found = FindMaterial(manage, strGuid);
    if (found.pItem == nullptr) {
        CString canonical;
        // Reached only after the lookup failed, to tell a malformed GUID from a well-formed one
        // that no material has.
        if (!kesdpm::CanonicalGuid(strGuid, canonical)) {
            return context.Fail(kExitRejected, Quoted(strGuid) +
                                                   " is not a GUID (8-4-4-4-12 hexadecimal "
                                                   "digits, as list prints them)");
        }
        return context.Fail(kExitRejected, "no material has the GUID " + Quoted(canonical));
    }
    if (!bSystemToo && found.pItem->IsSys()) {
        return context.Fail(kExitRejected, CString(kSelectUserMaterialText).ToUtf8());
    }
    // Runs only for a material the command may use, so refused ones leave no entry in Tries().
    return CheckSeen(context, strGuid, SeenValues(*found.pItem));
}

std::string SeenValues(CMaterialLibItem& item) {
    std::string values = item.GetMaterialName().ToUtf8();
    // The separator keeps value boundaries visible: "1", "23" and "12", "3" would otherwise both
    // read "123". A null entry adds nothing, not even a separator.
    for (int i = 0; i < item.GetCount(); ++i) {
        if (CMaterialLibPropVal* pVal = item.GetItem(i))
            values += '\x1f' + pVal->GetPropVal().ToUtf8();
    }
    return values;
}

int CheckSeen(CommandContext& context, const CString& strGuid, const std::string& values) {
    // emplace leaves an existing entry alone, so a later try compares with what was read first,
    // not with its own reading.
    const auto [it, first] = context.Tries().materials.emplace(strGuid.ToUtf8(), values);
    if (!first && it->second != values) {
        return context.Fail(kExitStore, "material " + Quoted(strGuid) +
                                            " was changed by another program meanwhile; "
                                            "nothing was saved");
    }
    return kExitOk;
}

CString RowCaption(CMaterialTypeProp& prop) { return MaterialValueCheck::RowCaption(prop); }

int SaveCatalogue(CommandContext& context, CMaterialManage& manage) {
    if (manage.Save()) return kExitOk;
    // The store's reason names the store and says that it cannot be saved.
    const std::string& reason = CKesDPMManager::GetKesDPMManager()->GetLastError();
    const KES::ErrorStatus status = CKesDPMManager::GetKesDPMManager()->GetLastStatus();
    // Lets the context mark the failure as a save conflict when its status is one worth redoing.
    context.NoteRefusal(status);
    return context.Fail(kExitStore, reason.empty() ? "cannot save the store" : reason);
}

int SaveNewMaterial(CommandContext& context, CMaterialManage& manage, CMaterialLibItem& made) {
    std::string& printed = context.Tries().printed;
    if (printed.empty()) {
        WriteRecord(context.Out(), made.GetGUID());
        // Flushed before the GUID is remembered and before the save: if the output fails, the
        // store stays unsaved.
        if (const int status = context.FlushOutput(); status != kExitOk) return status;
        printed = made.GetGUID().ToUtf8();
    } else if (CKesDPM_DPD_Serial* pSerial = made.GetSerial()) {
        // A redone try has built the material afresh, so the printed GUID is set on both the
        // serial record and the item, keeping the two in step.
        pSerial->SetGuid(CString::FromUtf8(printed));
        made.SetGUID(CString::FromUtf8(printed));
    }
    return SaveCatalogue(context, manage);
}

std::string Quoted(const CString& text) { return "'" + FieldText(text) + "'"; }

}  // namespace kesmaterial
