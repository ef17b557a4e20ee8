#pragma once
/// @file
/// GUIDs as people and other programs write them. The store writes one form, lower-case
/// hexadecimal in groups of 8-4-4-4-12; Windows tools often write upper case, and some put
/// braces around.

#include "kes/CString.h"
#include "kesdpm/KesDPMExport.h"

/// The store's free functions and types beside its classes.
namespace kesdpm {

/// Brings a GUID to the store's form.
/// @param text a GUID in groups of 8-4-4-4-12 hexadecimal digits, in any letter case, with or
///   without one pair of braces around it; nothing else (no blanks).
/// @param canonical receives the GUID in lower case without braces; left alone on failure.
/// @return false when `text` is no GUID in these forms.
KESDPM_API bool CanonicalGuid(const CString& text, CString& canonical);

}  // namespace kesdpm
