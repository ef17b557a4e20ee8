/*
 * Turns PROP=VALUE texts into changes of one material in steps that must run in this order: split
 * the texts, tie each name to a property definition of the type, then check and store the values.
 * One vector of assignments travels through them, the second step filling in the pointer that the
 * third dereferences. Each step stops at its first problem and hands the failure back to the
 * caller.
 */
#include "ValueAssignment.h"

#include "CatalogueAccess.h"
#include "ExitCode.h"
#include "kesmaterial/MaterialValueCheck.h"

namespace kesmaterial {

// On false, strBad holds the offending text and assignments keeps those split before it.
bool ParseAssignments(const std::vector<CString>& texts, std::vector<ValueAssignment>& assignments,
                      CString& strBad) {
    assignments.clear();
    for (const CString& text : texts) {
        const int equals = text.Find(u'=');
        // One test refuses both a missing '=' (-1) and an empty name (0). "a=b=c" is cut at 1 into
        // "a" and "b=c"; "a=" passes here with an empty value.
        if (equals <= 0) {
            strBad = text;
            return false;
        }
        assignments.push_back({text.Left(equals), text.Mid(equals + 1), nullptr});
    }
    return true;
}

int ResolveAssignments(CommandContext& context, CMaterialTypeItem& type,
                       std::vector<ValueAssignment>& assignments) {
    for (ValueAssignment& assignment : assignments) {
        // The cleared pointer doubles as the "not found yet" flag: the caption loop runs only when
        // no name matched, and null after both loops means refusal.
        assignment.pProp = nullptr;
        for (int i = 0; i < type.GetCountProp() && assignment.pProp == nullptr; ++i) {
            CMaterialTypeProp* pProp = type.GetItemProp(i);
            if (pProp != nullptr && pProp->GetPropName() == assignment.strProp) {
                assignment.pProp = pProp;
            }
        }
        // The caption `show` prints ("密度(kg/m³)") names the property too, so that its
        // output can be given back; a name always goes first.
        for (int i = 0; i < type.GetCountProp() && assignment.pProp == nullptr; ++i) {
            CMaterialTypeProp* pProp = type.GetItemProp(i);
            if (pProp != nullptr && RowCaption(*pProp) == assignment.strProp) {
                assignment.pProp = pProp;
            }
        }
        if (assignment.pProp == nullptr) {
            return context.Fail(kExitRejected, "material type " + Quoted(type.GetTypeName()) +
                                                   " has no property " +
                                                   Quoted(assignment.strProp));
        }
    }
    return kExitOk;
}

// ResolveAssignments must have succeeded first, as pProp is dereferenced without a test. Values
// enter the item one by one, so after a refusal the earlier ones remain in it.
int ApplyAssignments(CommandContext& context, CMaterialTypeItem& type, CMaterialLibItem& item,
                     const std::vector<ValueAssignment>& assignments) {
    for (const ValueAssignment& assignment : assignments) {
        // The row of a definition shows the material's first value of that property id.
        CMaterialLibPropVal* pVal = item.GetPropW(assignment.pProp->GetPropId());
        if (pVal == nullptr) {
            return context.Fail(kExitRejected, "material " + Quoted(item.GetMaterialName()) +
                                                   " holds no value of property " +
                                                   Quoted(assignment.strProp));
        }
        // Which check applies follows the caption, unit included, as on the property page.
        const CString caption = RowCaption(*assignment.pProp);
        // The item passed in already carries the assignments applied before this one.
        const MaterialValueCheck::Verdict verdict =
            MaterialValueCheck::Check(caption, assignment.strValue, &type, &item);
        if (!verdict.bAccepted) {
            return context.Fail(kExitRejected,
                                assignment.strProp.ToUtf8() + ": " + verdict.strMessage.ToUtf8());
        }
        MaterialValueCheck::Apply(caption, assignment.strValue, item, *pVal);
    }
    return kExitOk;
}

int ReadAssignmentArguments(CommandContext& context, std::vector<CString>& texts,
                            std::vector<ValueAssignment>& assignments) {
    if (const int status = ReadTexts(context, texts); status != kExitOk) return status;
    CString bad;
    // Splits a copy from the second text on; texts stays whole, so the caller still finds the type
    // or GUID at its front.
    if (!ParseAssignments({texts.begin() + 1, texts.end()}, assignments, bad)) {
        return context.UsageError(Quoted(bad) + " is not PROP=VALUE");
    }
    return kExitOk;
}

}  // namespace kesmaterial
