/*
 * Collects materials of the catalogue for a materials file, either in memory as a MaterialsFile or
 * straight to a stream, one material at a time. Each route chooses its types, reduces a type's
 * properties to the first of each name and reads every user material against that list. With a
 * CMaterialManage, values are looked up by property id and missing ones are left out; with a
 * OneTypeAtATime, a value is taken for every property. The stream routes call BeginType before a
 * type's materials and End once at the close.
 */
#include "kesmaterial/exchange/MaterialsExport.h"

#include <unordered_set>

#include "MaterialsJsonWriter.h"

namespace kesmaterial::exchange {

namespace {

// The type's properties as a file names them: the first of each name.
std::vector<CMaterialTypeProp*> ExportedProps(CMaterialTypeItem& type) {
    std::vector<CMaterialTypeProp*> props;
    std::unordered_set<CString> names;
    for (int i = 0; i < type.GetCountProp(); ++i) {
        CMaterialTypeProp* pProp = type.GetItemProp(i);
        // insert reports whether the name is new, so the order stays the type's own: A, B, A gives
        // A and B.
        if (names.insert(pProp->GetPropName()).second) props.push_back(pProp);
    }
    return props;
}

MaterialEntry ExportMaterial(CMaterialLibItem& item, const std::vector<CMaterialTypeProp*>& props) {
    MaterialEntry material;
    material.strGuid = item.GetGUID();
    for (CMaterialTypeProp* pProp : props) {
        // The editor shows the first value under the property's id; so does the file.
        if (CMaterialLibPropVal* pVal = item.GetPropW(pProp->GetPropId())) {
            // A property without a value is left out of the entry, not given as an empty text. The
            // place stays empty, as the value comes from no file.
            material.values.push_back({pProp->GetPropName(), pVal->GetPropVal(), {}});
        }
    }
    return material;
}

// The same of a material of a type just built, whose every property has its value.
MaterialEntry ExportFreshMaterial(CMaterialLibItem& item,
                                  const std::vector<CMaterialTypeProp*>& props) {
    MaterialEntry material;
    material.strGuid = item.GetGUID();
    material.values.reserve(props.size());
    for (CMaterialTypeProp* pProp : props) {
        material.values.push_back(
            {pProp->GetPropName(), OneTypeAtATime::ValueOf(item, *pProp), {}});
    }
    return material;
}

std::vector<CMaterialTypeItem*> ExportedTypes(CMaterialManage& manage,
                                              const std::vector<CMaterialTypeItem*>& types) {
    // Types that the caller names are taken as they are, even without materials; only the choice
    // made here leaves out types that have none.
    if (!types.empty()) return types;
    std::vector<CMaterialTypeItem*> withUsers;
    for (int i = 0; i < manage.GetCount(); ++i) {
        CMaterialTypeItem* pType = manage.GetItem(i);
        if (pType->GetCountUser() > 0) withUsers.push_back(pType);
    }
    return withUsers;
}

}  // namespace

TypeEntry ExportType(CMaterialTypeItem& type) {
    TypeEntry entry;
    entry.strTypeName = type.GetTypeName();
    const std::vector<CMaterialTypeProp*> props = ExportedProps(type);
    // The property list is made once for the type and serves all its materials.
    for (int i = 0; i < type.GetCountUser(); ++i) {
        entry.materials.push_back(ExportMaterial(*type.GetItemUser(i), props));
    }
    return entry;
}

MaterialsFile ExportMaterials(CMaterialManage& manage,
                              const std::vector<CMaterialTypeItem*>& types) {
    MaterialsFile file;
    for (CMaterialTypeItem* pType : ExportedTypes(manage, types))
        file.types.push_back(ExportType(*pType));
    return file;
}

void WriteMaterialsJson(CMaterialManage& manage, const std::vector<CMaterialTypeItem*>& types,
                        std::ostream& out) {
    MaterialsJsonWriter writer(out);
    for (CMaterialTypeItem* pType : ExportedTypes(manage, types)) {
        writer.BeginType(pType->GetTypeName());
        const std::vector<CMaterialTypeProp*> props = ExportedProps(*pType);
        for (int i = 0; i < pType->GetCountUser(); ++i)
            writer.Material(ExportMaterial(*pType->GetItemUser(i), props));
    }
    // Closes the last type and the document; without it the text would not be valid JSON.
    writer.End();
}

}  // namespace kesmaterial::exchange

namespace kesmaterial::exchange {

// May return false with part of the document already in the stream, so the output counts only when
// the result is true.
bool WriteMaterialsJson(OneTypeAtATime& types, const std::vector<int>& positions,
                        std::ostream& out) {
    MaterialsJsonWriter writer(out);
    const auto write = [&](CMaterialTypeItem& type) {
        writer.BeginType(type.GetTypeName());
        const std::vector<CMaterialTypeProp*> props = ExportedProps(type);
        // Stops asking for materials once the stream has failed.
        for (int i = 0; i < type.GetCountUser() && out; ++i)
            writer.Material(ExportFreshMaterial(*type.GetItemUser(i), props));
    };
    if (positions.empty()) {
        // A null ends this loop, whether the types have run out or one could not be had; Failed()
        // below tells the two apart.
        for (int i = 0; CMaterialTypeItem* pType = types.At(i); ++i) {
            if (pType->GetCountUser() > 0) write(*pType);
        }
    } else {
        for (const int position : positions) {
            CMaterialTypeItem* pType = types.At(position);
            // A position the caller named must have its type, so here a null is a failure at once.
            if (pType == nullptr) return false;
            write(*pType);
        }
    }
    if (types.Failed()) return false;
    writer.End();
    return true;
}

}  // namespace kesmaterial::exchange
