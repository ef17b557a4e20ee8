/*
 * Checks how CString converts, compares, searches and formats text, and how CStringArray keeps it
 * in order. Lengths and positions count UTF-16 units, not bytes or characters. The cases lean
 * towards edges: ill-formed input, empty patterns, and format arguments that are missing or of the
 * wrong kind.
 */
#include <utility>

#include <gtest/gtest.h>

#include "kes/CString.h"
#include "kes/CStringArray.h"

TEST(CString, Utf8RoundTripKeepsChineseAndAstralCharacters) {
    const std::string text = "镀锌钢板 kg/m³ 😀";
    const CString s = CString::FromUtf8(text);
    EXPECT_EQ(s.ToUtf8(), text);
    EXPECT_EQ(s.GetLength(), 4 + 1 + 5 + 1 + 2);  // the emoji takes two UTF-16 units
    EXPECT_EQ(CString::FromWide(s.ToWide()), s);
}

TEST(CString, IllFormedUtf8IsRefusedOrReplaced) {
    const std::vector<std::string> bad = {"\xff",
                                          "\xc3",
                                          "\xe4\xb8",
                                          "\xc0\xaf" /* overlong */,
                                          "\xed\xa0\x80" /* surrogate */,
                                          "\xf4\x90\x80\x80" /* past U+10FFFF */,
                                          std::string("a\x80")};
    for (const std::string& b : bad) {
        // Starts with a text of its own to show that a refused conversion leaves the target as it
        // was. FromUtf8 takes the same bytes but marks the bad place with U+FFFD.
        CString out(u"kept");
        EXPECT_FALSE(CString::TryFromUtf8(b, out)) << b;
        EXPECT_EQ(out, CString(u"kept"));
        EXPECT_NE(CString::FromUtf8(b).Find(u'\xFFFD'), -1) << b;
    }
    CString ok;
    EXPECT_TRUE(CString::TryFromUtf8("", ok));
    EXPECT_TRUE(ok.IsEmpty());
}

TEST(CString, CompareNoCaseFoldsLatinGreekCyrillicOnly) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool equal;
    };
    // × (U+00D7) and ÷ (U+00F7) lie 0x20 apart just as Ä and ä do, so folding by that distance
    // alone would wrongly make them equal. Ł and ł are only 1 apart.
    const Case cases[] = {
        {u"Galvanized", u"gALVANIZED", true},
        {u"ÄÖÜ", u"äöü", true},
        {u"Ł", u"ł", true},
        {u"ΑΒΓ", u"αβγ", true},
        {u"ЖЁ", u"жё", true},
        {u"镀锌钢板", u"镀锌钢板", true},
        {u"abc", u"abc ", false},
        {u"×", u"÷", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CString(c.a).CompareNoCase(c.b) == 0, c.equal) << CString(c.a).ToUtf8();
    }
    EXPECT_NE(CString(u"A").Compare(u"a"), 0);
}

TEST(CString, FindReplaceAndFormat) {
    CString s(u"铝板(系统)(系统)");
    EXPECT_EQ(s.Find(u"(系统)"), 2);
    // The first match starts at 2, before the starting position 3, so the second one at 6 is
    // found.
    EXPECT_EQ(s.Find(u"(系统)", 3), 6);
    EXPECT_EQ(s.Find(u"x"), -1);
    EXPECT_EQ(s.Replace(u"(系统)", u""), 2);
    EXPECT_EQ(s, CString(u"铝板"));
    // An empty pattern matches nothing and leaves the text alone.
    EXPECT_EQ(s.Replace(u"", u"x"), 0);

    CString f;
    f.Format(u"新建材料%d", 12);
    EXPECT_EQ(f, CString(u"新建材料12"));
    f.Format(u"(%s)", CString(u"kg/m³"));
    EXPECT_EQ(f, CString(u"(kg/m³)"));
    // The last %d has no argument and is written as nothing; the space before it stays.
    f.Format(u"%d%% %s %d", -3, CString(u"x"));
    EXPECT_EQ(f, CString(u"-3% x "));
    f.Format(u"%s", 5);  // wrong kind: written as nothing
    EXPECT_EQ(f, CString(u""));
}

TEST(CStringArray, KeepsOrderAndAppends) {
    CStringArray a;
    a.Add(u"b");
    a.Add(u"a");
    CStringArray b;
    b.Add(u"c");
    a.Append(b);
    ASSERT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[0], CString(u"b"));
    EXPECT_EQ(a[2], CString(u"c"));

    // A text handed over and one copied end up alike, each at the position Add gives.
    const CString kept(u"镀锌钢板-项目0042-03(系统)");
    // Moves from a copy, because kept is needed again below.
    CString handed = kept;
    EXPECT_EQ(a.Add(std::move(handed)), 3);
    EXPECT_EQ(a.Add(kept), 4);
    EXPECT_EQ(a[3], kept);
    EXPECT_EQ(a[4], kept);
}
