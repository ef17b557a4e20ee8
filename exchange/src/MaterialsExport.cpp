/*
 * Copies user materials out of the catalogue into the plain file model; system materials are not
 * taken. ExportMaterials picks the types, and ExportType makes one entry for each, with the values
 * in the type's property order.
 */
#include "kesmaterial/exchange/MaterialsExport.h"

#include <unordered_set>

namespace kesmaterial::exchange {

TypeEntry ExportType(CMaterialTypeItem& type) {
    TypeEntry entry;
    entry.strTypeName = type.GetTypeName();
    std::vector<CMaterialTypeProp*> props;
    std::unordered_set<CString> names;
    for (int i = 0; i < type.GetCountProp(); ++i) {
        CMaterialTypeProp* pProp = type.GetItemProp(i);
        // The file addresses a property by its name and could not tell two of the same name apart,
        // so the first one stands for both.
        if (names.insert(pProp->GetPropName()).second) props.push_back(pProp);
    }
    for (int i = 0; i < type.GetCountUser(); ++i) {
        CMaterialLibItem* pItem = type.GetItemUser(i);
        MaterialEntry material;
        material.strGuid = pItem->GetGUID();
        for (CMaterialTypeProp* pProp : props) {
            // The editor shows the first value under the property's id; so does the file.
            if (CMaterialLibPropVal* pVal = pItem->GetPropW(pProp->GetPropId())) {
                // A property without a value is left out rather than written as empty text.
                material.values.push_back({pProp->GetPropName(), pVal->GetPropVal(), {}});
            }
        }
        entry.materials.push_back(std::move(material));
    }
    return entry;
}

MaterialsFile ExportMaterials(CMaterialManage& manage,
                              const std::vector<CMaterialTypeItem*>& types) {
    MaterialsFile file;
    // Types the caller names are exported even with no user materials; the sweep over the whole
    // catalogue below skips such types.
    if (!types.empty()) {
        for (CMaterialTypeItem* pType : types) file.types.push_back(ExportType(*pType));
        return file;
    }
    for (int i = 0; i < manage.GetCount(); ++i) {
        CMaterialTypeItem* pType = manage.GetItem(i);
        if (pType->GetCountUser() > 0) file.types.push_back(ExportType(*pType));
    }
    return file;
}

}  // namespace kesmaterial::exchange
