#pragma once
// PROP=VALUE arguments of new and set: property values given by property name, checked and
// applied as the property page checks and applies a row that the user edits.

#include <vector>

#include "Command.h"
#include "kes/CString.h"
#include "kesmaterial/CMaterialManage.h"

namespace kesmaterial {

struct ValueAssignment {
    CString strProp;                     // a property name, without unit
    CString strValue;                    // the text, everything after the first '='
    CMaterialTypeProp* pProp = nullptr;  // found by ResolveAssignments
};

// Splits each text at its first '='; false for a text without one or with nothing before it.
bool ParseAssignments(const std::vector<CString>& texts, std::vector<ValueAssignment>& assignments,
                      CString& strBad);

// Reads the arguments of new and set: a first text (type or GUID) followed by PROP=VALUE
// texts. 0, or the exit status after the error is printed (the usage for a malformed one).
int ReadAssignmentArguments(CommandContext& context, std::vector<CString>& texts,
                            std::vector<ValueAssignment>& assignments);

// Finds each property among the type's definitions (the first of that name); refuses a name
// that the type has none of (exit status 2).
int ResolveAssignments(CommandContext& context, CMaterialTypeItem& type,
                       std::vector<ValueAssignment>& assignments);

// Checks and applies the values in the order given; the first one refused prints its message
// and ends it with exit status 2 (the caller then saves nothing).
int ApplyAssignments(CommandContext& context, CMaterialTypeItem& type, CMaterialLibItem& item,
                     const std::vector<ValueAssignment>& assignments);

}  // namespace kesmaterial
