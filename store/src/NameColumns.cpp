/*
 * Pairs each definition of the library named User with those of the same name in the other
 * libraries and takes the column from their properties; null content gives an empty map.
 */
#include "NameColumns.h"

#include "StoreContent.h"

namespace kesdpm {

std::unordered_map<const CKesDPMDPD*, int> NameColumns(const StoreContent* content) {
    std::unordered_map<const CKesDPMDPD*, int> columns;
    if (content == nullptr) return columns;
    const CString user(u"User");
    const CString nameParam(u"Name");
    for (const auto& library : content->Libraries()) {
        if (StoreAccess::Name(*library) != user) continue;
        for (const CKesDPMDPD* dpd : StoreAccess::Dpds(*library)) {
            // Stays 2 when no other library has a definition of this name with a matching
            // property.
            int column = 2;
            for (const auto& other : content->Libraries()) {
                if (other.get() == library.get()) continue;
                for (const CKesDPMDPD* system : StoreAccess::Dpds(*other)) {
                    if (StoreAccess::Name(*system) != StoreAccess::Name(*dpd)) continue;
                    for (const CKesDPM_DPD_Property* p : StoreAccess::Properties(*system)) {
                        if (StoreAccess::ParamAlias(*p).CompareNoCase(nameParam) == 0) {
                            // The search goes on after a match, so the last one found wins.
                            column = p->GetObjectId();
                        }
                    }
                }
            }
            columns[dpd] = column;
        }
    }
    return columns;
}

}  // namespace kesdpm
