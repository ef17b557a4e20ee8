#pragma once
/// @file
/// Text-to-number conversion that callers share.

#include "kes/CString.h"
#include "kes/CoreExport.h"

/// Text-to-number conversion that callers share.
namespace StringUtils {

/// How much of a text StrToDbl reads.
enum StrToDblMode {
    /// The whole text, blanks around it aside, must be one decimal number.
    eWholeText = 0,
    /// The leading decimal number of the text counts; what follows it is ignored.
    eLeadingNumber = 2,
};

/// Reads a decimal number with '.' as the decimal point whatever the locale: optional sign,
/// digits with at most one point, optional exponent. Leading blanks are skipped. A text that
/// does not start with a number (after the blanks) gives 0.0, as does a number out of range.
/// `mode` is one of StrToDblMode; any other value reads as eLeadingNumber.
KES_CORE_API double StrToDbl(const CString& text, int mode);

}  // namespace StringUtils
