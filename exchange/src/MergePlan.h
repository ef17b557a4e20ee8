#pragma once
// What a merge makes of each entry of a file before it changes anything.

#include <vector>

#include "kes/CString.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/exchange/MaterialsFile.h"

namespace kesmaterial::exchange::detail {

// A property a file can name: the first definition of that name in its type.
struct PropertyOfName {
    CMaterialTypeProp* pProp = nullptr;
    CString strCaption;  // which check its values get follows from it
    bool bName = false;  // the name row
};

struct PlannedValue {
    const MaterialValue* pSource = nullptr;
    const PropertyOfName* pProperty = nullptr;
    bool bDiffers = true;  // from the matched material's value (always, for a new one)

    KesLong PropId() const { return pProperty->pProp->GetPropId(); }
    const CString& Caption() const { return pProperty->strCaption; }
};

struct EntryPlan {
    enum class State { New, Same, Changed };
    enum class Action { None, Add, Replace };

    CMaterialTypeItem* pType = nullptr;
    const MaterialEntry* pEntry = nullptr;
    std::vector<PlannedValue> values;
    int nNameValue = -1;  // the value of the name row, if the file gives one
    State eState = State::New;
    CMaterialLibItem* pMatch = nullptr;  // the material of that GUID
    CString strGuid;                     // the file's GUID in the store's form, or empty

    Action eAction = Action::None;
    CMaterialLibItem* pTarget = nullptr;  // Replace: the material that takes the values
    CString strNewName;                   // Add: the name it gets
    bool bKeepGuid = false;               // Add: the record takes the file's GUID
    MaterialEntry* pSpent = nullptr;      // the entry, when the merge may empty it once applied

    CString GivenName() const {
        return nNameValue >= 0 ? values[static_cast<std::size_t>(nNameValue)].pSource->strValue
                               : CString();
    }
};

}  // namespace kesmaterial::exchange::detail
