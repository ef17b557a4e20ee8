// GUIDs as outside text writes them, brought to the one form the store writes.

#include <gtest/gtest.h>

#include "kes/testing/Printers.h"
#include "kesdpm/GuidText.h"

namespace {

TEST(GuidText, FormsAreBroughtToLowerCaseOrRefused) {
    const char16_t* const lower = u"2df04d65-1d87-4aef-b8ae-a75168ebc739";
    struct Case {
        const char16_t* text;
        bool bGuid;
    };
    const Case cases[] = {
        {u"2df04d65-1d87-4aef-b8ae-a75168ebc739", true},
        {u"2DF04D65-1D87-4AEF-B8AE-A75168EBC739", true},  // as Windows tools write it
        {u"2Df04D65-1d87-4AeF-b8ae-A75168ebc739", true},
        {u"{2DF04D65-1D87-4AEF-B8AE-A75168EBC739}", true},
        {u"", false},
        {u" ", false},
        {u"x", false},
        {u"not-a-guid", false},
        {u"a\tb\n", false},
        {u" 2df04d65-1d87-4aef-b8ae-a75168ebc739", false},  // blanks are no part of it
        {u"2df04d65-1d87-4aef-b8ae-a75168ebc739 ", false},
        {u"2df04d651d874aefb8aea75168ebc739", false},  // without its hyphens
        {u"2df04d65-1d87-4aef-b8ae-a75168ebc73", false},
        {u"2df04d65-1d87-4aef-b8ae-a75168ebc7399", false},
        {u"2df04d65-1d87-4aef-b8ae-a75168ebc73g", false},
        {u"{2df04d65-1d87-4aef-b8ae-a75168ebc739", false},
        {u"2df04d65-1d87-4aef-b8ae-a75168ebc739}", false},
        {u"{{2df04d65-1d87-4aef-b8ae-a75168ebc739}}", false},
        {u"2df04d65-1d87-4aef-b8ae-a75168ebc７39", false},  // a full-width digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        CString canonical = u"untouched";
        EXPECT_EQ(kesdpm::CanonicalGuid(c.text, canonical), c.bGuid);
        EXPECT_EQ(canonical, c.bGuid ? CString(lower) : CString(u"untouched"));
    }
}

}  // namespace
