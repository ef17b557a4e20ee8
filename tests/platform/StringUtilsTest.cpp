/*
 * Checks text-to-number parsing in two modes side by side: one takes the number that starts the
 * text, the other accepts the text only when nothing but spaces surrounds the number.
 */
#include <gtest/gtest.h>

#include "kes/StringUtils.h"

TEST(StrToDbl, ReadsDecimalNumbersWhateverFollowsInLeadingMode) {
    struct Case {
        const char16_t* text;
        double leading;
        double whole;
    };
    // Zero also stands for failure, so 65kg gives 65 in leading mode and 0 in whole mode, just as
    // abc gives 0 in both.
    const Case cases[] = {
        {u"7850", 7850, 7850},
        {u" 1.2 ", 1.2, 1.2},
        {u"-0.5", -0.5, -0.5},
        {u"+3", 3, 3},
        {u".5", 0.5, 0.5},
        {u"5.", 5, 5},
        {u"1e3", 1000, 1000},
        {u"2e", 2, 0},  // an exponent without digits is not part of the
                        // number
        {u"1.2.3", 1.2, 0},
        {u"65kg", 65, 0},
        {u"", 0, 0},
        {u"abc", 0, 0},
        {u"-", 0, 0},
        {u".", 0, 0},
        {u"inf", 0, 0},
        {u"nan", 0, 0},
        {u"1e999", 0, 0},  // out of range
        {u"七", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(StringUtils::StrToDbl(c.text, StringUtils::eLeadingNumber), c.leading)
            << CString(c.text).ToUtf8();
        EXPECT_DOUBLE_EQ(StringUtils::StrToDbl(c.text, StringUtils::eWholeText), c.whole)
            << CString(c.text).ToUtf8();
    }
}
