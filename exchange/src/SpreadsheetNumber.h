#pragma once
// Numbers as spreadsheets write them into a CSV cell, brought to the plain form the editor's
// check reads: "7,85" where the comma is the decimal sign, "7 850" with a thousands
// separator, "+7850", "7.85E+03".

#include "kes/CString.h"

namespace kesmaterial::exchange::detail {

// The number in plain digits ("7850", "0.0012", "-5"), or `cell` as it is when it is no
// number in any of these forms, for the check to judge. `bDecimalComma`: a comma between
// digits is the decimal sign (a file separated by semicolons or tabs).
CString PlainNumber(const CString& cell, bool bDecimalComma);

}  // namespace kesmaterial::exchange::detail
