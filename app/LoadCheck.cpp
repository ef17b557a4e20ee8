#include "LoadCheck.h"

#include <unordered_map>
#include <unordered_set>

#include "CatalogueAccess.h"
#include "RecordOutput.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMLibraryManager.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesdpm/GuidText.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/MaterialValueCheck.h"

namespace kesmaterial {
namespace {

const CString kUserLibrary = u"User";
const CString kMaterialDPC = u"材质";

// A record's place in the document: its library, definition and position, as the store
// keeps them in document order.
struct RecordPlace {
    // Zero-based indexes, so {0, 1, 2} reads "libraries[0].dpds[1].serials[2]".
    int library = 0;
    int dpd = 0;
    int serial = 0;

    std::string Text() const {
        return "libraries[" + std::to_string(library) + "].dpds[" + std::to_string(dpd) +
               "].serials[" + std::to_string(serial) + "]";
    }
};

class LoadChecker {
public:
    std::vector<std::string> Run() {
        CheckGuids();
        // One type at a time: the whole catalogue of a large document at once would outweigh
        // the document.
        CMaterialManage manage;
        if (!manage.InitOnly(0)) {
            ExplainNoCatalogue();
        } else {
            for (int n = 0; manage.GetCount() > 0; manage.InitOnly(++n)) {
                CMaterialTypeItem& type = *manage.GetItem(0);
                CheckUserMaterials(type);
                NoteReached(type);
            }
            CheckReachable();
        }
        return std::move(m_problems);
    }

private:
    void Problem(const std::string& place, const std::string& what) {
        m_problems.push_back(place + ": " + what);
    }

    // Falls back to the bare "libraries" for a name not in the list, so a message still has a
    // place.
    std::string LibraryPlace(const CString& name) const {
        for (int i = 0; i < m_libraries.GetSize(); ++i) {
            if (m_libraries[i] == name) return "libraries[" + std::to_string(i) + "]";
        }
        return "libraries";
    }

    // Every record of every library: a GUID is how commands reach a material, and of two
    // materials with one GUID only the first can be reached.
    void CheckGuids() {
        m_store.GetAllLibraryName(m_libraries);
        std::unordered_map<std::u16string, RecordPlace> firstUse;
        for (int li = 0; li < m_libraries.GetSize(); ++li) {
            CKesDPMLibraryManager* pLibrary = nullptr;
            if (m_store.GetLibrary(m_libraries[li], pLibrary) != KES::eOk || !pLibrary) continue;
            CStringArray dpdNames;
            pLibrary->GetAllDPDName(dpdNames);
            for (int di = 0; di < dpdNames.GetSize(); ++di) {
                CKesDPMDPD* pDPD = nullptr;
                if (pLibrary->GetDPD(dpdNames[di], pDPD) != KES::eOk || !pDPD) continue;
                CStoreList<CKesDPM_DPD_Serial*> serials;
                pDPD->GetAllSerial(serials, 0);
                for (int si = 0; si < serials.GetCount(); ++si) {
                    CKesDPM_DPD_Serial* pSerial = serials.GetAt(si);
                    if (pSerial == nullptr) continue;
                    const RecordPlace place{li, di, si};
                    m_places.emplace(pSerial, place);
                    const CString written = pSerial->GetGuid();
                    if (written.IsEmpty()) {
                        Problem(place.Text() + ".guid", "empty: no command could reach it");
                        continue;
                    }
                    // Upper case and braces are brought to the store's form, so that one GUID
                    // in two spellings is seen as the duplicate it is.
                    CString guid;
                    if (!kesdpm::CanonicalGuid(written, guid)) {
                        Problem(place.Text() + ".guid",
                                Quoted(written) + " is not a GUID (8-4-4-4-12 hexadecimal digits)");
                        continue;
                    }
                    if (guid != written) pSerial->SetGuid(guid);
                    const auto [first, inserted] = firstUse.emplace(guid.str(), place);
                    if (!inserted) {
                        Problem(place.Text() + ".guid", "duplicate GUID " + Quoted(guid) +
                                                            " (also at " + first->second.Text() +
                                                            ")");
                    }
                }
            }
        }
    }

    void NoteReached(CMaterialTypeItem& type) {
        m_typeNames.insert(type.GetTypeName().str());
        for (int k = 0; k < type.GetCountUser(); ++k) {
            if (CMaterialLibItem* pItem = type.GetItemUser(k)) m_reached.insert(pItem->GetSerial());
        }
    }

    // Every user record is a material of some type: one in a definition named after no type,
    // or of a product its type does not have, would vanish from every command and the dialog
    // while it stays in the store and in every dump.
    void CheckReachable() {
        CKesDPMLibraryManager* pUser = nullptr;
        if (m_store.GetLibrary(kUserLibrary, pUser) != KES::eOk || pUser == nullptr) return;
        CStringArray dpdNames;
        pUser->GetAllDPDName(dpdNames);
        for (int di = 0; di < dpdNames.GetSize(); ++di) {
            CKesDPMDPD* pDPD = nullptr;
            if (pUser->GetDPD(dpdNames[di], pDPD) != KES::eOk || !pDPD) continue;
            const bool bTypeNamed = m_typeNames.count(dpdNames[di].str()) != 0;
            CStoreList<CKesDPM_DPD_Serial*> serials;
            pDPD->GetAllSerial(serials, 0);
            for (int si = 0; si < serials.GetCount(); ++si) {
                CKesDPM_DPD_Serial* pSerial = serials.GetAt(si);
                if (pSerial == nullptr || m_reached.count(pSerial) != 0) continue;
                const auto found = m_places.find(pSerial);
                const std::string place =
                    found != m_places.end() ? found->second.Text() : LibraryPlace(kUserLibrary);
                Problem(place, bTypeNamed
                                   ? "product " + std::to_string(pSerial->GetProductId()) +
                                         " is none of the material type " + Quoted(dpdNames[di]) +
                                         "'s: no command could reach it"
                                   : "the definition " + Quoted(dpdNames[di]) +
                                         " is named after no material type: no command could "
                                         "reach it");
            }
        }
    }

    // The catalogue did not start: say which of the names it starts from is missing.
    void ExplainNoCatalogue() {
        CKesDPMLibraryManager* pUser = nullptr;
        if (m_store.GetLibrary(kUserLibrary, pUser) != KES::eOk || pUser == nullptr) {
            Problem("libraries", "no library \"User\", which holds the user materials");
            return;
        }
        const std::string userPlace = LibraryPlace(kUserLibrary) + ".dpcs";
        CKesDPMDPC* pDPC = nullptr;
        if (pUser->GetDPC(kMaterialDPC, pDPC) != KES::eOk || pDPC == nullptr) {
            Problem(userPlace, "no DPC \"材质\", which names the library of the system materials");
            return;
        }
        CStoreList<CKesDPM_DPC_Include*> includes;
        pDPC->GetAllInclude(includes, 0);
        // Only the first include is followed. Without one, the general message at the end is
        // given.
        if (CKesDPM_DPC_Include* pFirst = includes.GetAt(0)) {
            CKesDPMLibraryManager* pSystem = nullptr;
            if (m_store.GetLibrary(pFirst->GetLibraryName(), pSystem) != KES::eOk) {
                Problem(userPlace, "the DPC \"材质\" includes the library " +
                                       Quoted(pFirst->GetLibraryName()) +
                                       ", which the document does not hold");
                return;
            }
        }
        Problem("document", "the material catalogue cannot be started from it");
    }

    void CheckUserMaterials(CMaterialTypeItem& type) {
        // The first material of each name, to name it when a later one takes the name again.
        std::unordered_map<CString, std::string> firstOfName;
        for (int i = 0; i < type.GetCountUser(); ++i) {
            CMaterialLibItem* pItem = type.GetItemUser(i);
            if (pItem == nullptr) continue;
            const auto found = m_places.find(pItem->GetSerial());
            const std::string recordPlace = found != m_places.end()
                                                ? found->second.Text()
                                                : "user material " + Quoted(pItem->GetGUID());
            for (int k = 0; k < type.GetCountProp(); ++k) {
                CMaterialTypeProp* pProp = type.GetItemProp(k);
                if (pProp == nullptr) continue;
                // Read from the record, as the material would read it: making every
                // material's values to look at them once held them all at once.
                const CKesDPM_DPD_Serial* pSerial = pItem->GetSerial();
                const CString text =
                    pSerial != nullptr ? pSerial->GetValue(pProp->GetPropId()) : CString();
                const CString caption = RowCaption(*pProp);
                const MaterialValueCheck::Verdict verdict =
                    MaterialValueCheck::Check(caption, text, &type, pItem);
                const bool bName =
                    MaterialValueCheck::KindOfCaption(caption) == MaterialValueCheck::RowKind::Name;
                std::string message = verdict.strMessage.ToUtf8();
                if (!verdict.bAccepted && bName &&
                    verdict.strMessage == CString(MaterialValueCheck::kNameExists)) {
                    // The first of the materials that share the name keeps it.
                    const auto [first, inserted] = firstOfName.emplace(text, recordPlace);
                    if (inserted) continue;
                    message += " (" + first->second + " has that name)";
                } else if (verdict.bAccepted) {
                    continue;
                }
                Problem(recordPlace + ".values[\"" + std::to_string(pProp->GetPropId()) + "\"]",
                        FieldText(caption) + " " + Quoted(text) + ": " + OneLine(message));
            }
        }
    }

    // The editor's messages may break the line: the list of forbidden characters follows its
    // lead-in at once, and a further line (the character the list leaves out) is set off.
    static std::string OneLine(std::string text) {
        std::string out;
        int nBreaks = 0;
        for (const char c : text) {
            if (c != '\n') {
                out += c;
            } else if (++nBreaks > 1) {
                out += "；";
            }
        }
        return out;
    }

    CKesDPMManager& m_store = *CKesDPMManager::GetKesDPMManager();
    CStringArray m_libraries;
    std::unordered_map<const CKesDPM_DPD_Serial*, RecordPlace> m_places;
    // Of the types checked so far: their names, and the records that are their materials.
    std::unordered_set<std::u16string> m_typeNames;
    std::unordered_set<const CKesDPM_DPD_Serial*> m_reached;
    std::vector<std::string> m_problems;
};

}  // namespace

// A new checker for each call, so nothing carries over from an earlier check.
std::vector<std::string> CheckLoadedCatalogue() { return LoadChecker().Run(); }

}  // namespace kesmaterial
