// The checks of an edited value: which check a caption gets, the verdicts and their exact
// messages, and the character test of numeric values.

#include <string>

#include "CatalogueFixture.h"
#include "kesmaterial/MaterialValueCheck.h"
#include "kes/testing/UserTexts.h"

namespace catalogue_test {
namespace {

using MaterialValueCheck::Check;
using MaterialValueCheck::IsNumeric;

// The tests' own spelling (UserTexts.h), not the code's, so that a changed message shows.
const std::string kEmpty = kes::testing::kEmptyNameText;
const std::string kForbidden = kes::testing::kForbiddenCharsText;
const std::string kExists = kes::testing::kNameExistsText;
const std::string kNotNumeric = kes::testing::kNotNumericText;
const std::string kRange = kes::testing::kOutOfRangeText;
const std::string kAccepted;  // no message
// The line a refusal adds for a character that the list of forbidden characters leaves out.
std::string Invisible(const std::string& character) {
    return kes::testing::kInvisibleCharLeadText + character + "）";
}
const std::string kBlank = kes::testing::kForbiddenBlankText;
const std::string kTab = Invisible("制表符 U+0009");
const std::string kLineFeed = Invisible("换行符 U+000A");

// Runs every check against one edited user material, with two other user materials and one system
// material beside it, so that a name can be its own, another user's or the system's.
class MaterialValueCheckTest : public CatalogueFixture {
protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        LoadStore(
            Catalogue({DuctSystem({Serial(1, "s1", {{2, "钢"}, {3, "7850"}, {4, "GI"}})})},
                      {Definition("风管管材", {}, {},
                                  {Serial(1, "u1", {{2, "甲"}, {3, "7850"}, {4, "AB"}}),
                                   Serial(1, "u2", {{2, "乙"}, {3, "7850"}, {4, "CD"}}),
                                   Serial(1, "u3", {{2, "Steel"}, {3, "7850"}, {4, "EF"}})})}));
        // The store must be loaded before Init reads it. A failed assertion in SetUp keeps the
        // test body from running on null pointers.
        ASSERT_TRUE(m_manage.Init());
        m_pType = m_manage.GetDuctWindSet();
        ASSERT_NE(m_pType, nullptr);
        m_pEdited = m_pType->GetItemUser(0);  // 甲
    }

    // The message of the verdict, empty when accepted.
    std::string Verdict(const std::string& caption, const std::string& text) {
        const auto verdict =
            Check(CString::FromUtf8(caption), CString::FromUtf8(text), m_pType, m_pEdited);
        // Checked on each call, even where the caller ignores the result: a verdict has a message
        // exactly when it refuses the text.
        EXPECT_EQ(verdict.bAccepted, verdict.strMessage.IsEmpty()) << caption << "=" << text;
        return verdict.strMessage.ToUtf8();
    }

    CMaterialTypeItem* m_pType = nullptr;
    CMaterialLibItem* m_pEdited = nullptr;
};

// The expected message is held by reference, so a row must name one of the constants above. A
// string literal would create a temporary that is gone once the vector is built, leaving the
// reference dangling.
struct Case {
    const char* caption;
    std::string text;
    const std::string& expected;
};

TEST_F(MaterialValueCheckTest, NameAndAbbreviationRows) {
    const std::vector<Case> cases = {
        {"名称", "", kEmpty},
        {"名称", " ", kBlank},  // blanks only: the blank is forbidden, the text not empty
        {"名称", "   ", kBlank},
        {"名称", "a\\b", kForbidden},
        {"名称", "a/b", kForbidden},
        {"名称", "a:b", kForbidden},
        {"名称", "a*b", kForbidden},
        {"名称", "a?b", kForbidden},
        {"名称", "a\"b", kForbidden},
        {"名称", "<ab", kForbidden},
        {"名称", "ab>", kForbidden},
        {"名称", "a|b", kForbidden},
        {"名称", "甲 ", kBlank},
        {"名称", "甲", kAccepted},  // its own name
        {"名称", "乙", kExists},    // another user material's
        {"名称", "Steel", kExists},
        {"名称", "steel", kAccepted},  // names are compared with their case
        {"名称", "钢", kAccepted},     // system names are not compared
        {"名称", "新名字-1.5", kAccepted},
        {"名称", "a\tb", kTab},
        {"名称", "a/b\tc", kForbidden},  // the list's characters first
        {"缩写", "", kEmpty},
        {"缩写", "A B", kBlank},
        {"缩写", "A\nB", kLineFeed},
        {"缩写", "A/B", kForbidden},
        {"缩写", "CD", kAccepted},  // abbreviations may repeat
        {"缩写", "GI", kAccepted},
        {"缩写", "-", kAccepted},
        {"缩写", "乙", kAccepted},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Verdict(c.caption, c.text), c.expected) << c.caption << "=" << c.text;
    }
}

// Characters that draw as nothing or break a line, anywhere in a name; other blanks only at
// either end, where nobody sees them.
TEST_F(MaterialValueCheckTest, InvisibleCharactersAreRefusedAndNamed) {
    struct Refusal {
        const char* caption;
        std::string text;
        std::string expected;  // made here, so held by value
    };
    const std::vector<Refusal> cases = {
        {"名称", std::string("a\0b", 3), Invisible("空字符 U+0000")},
        {"名称", "a\tb", kTab},
        {"名称", "a\nb", kLineFeed},
        {"名称", "a\rb", Invisible("回车符 U+000D")},
        {"名称",
         "a\x1b"
         "[31mb",
         Invisible("转义符 U+001B")},
        {"名称",
         "a\x01"
         "b",
         Invisible("控制字符 U+0001")},
        {"名称",
         "a\x1f"
         "b",
         Invisible("控制字符 U+001F")},
        {"名称", "a\x7f", Invisible("控制字符 U+007F")},
        {"名称", "a\u0085b", Invisible("控制字符 U+0085")},  // next line
        {"名称", "a\u009fb", Invisible("控制字符 U+009F")},
        {"名称", "a\u2028b", Invisible("行分隔符 U+2028")},
        {"名称", "a\u2029b", Invisible("段落分隔符 U+2029")},
        {"名称", "a\u200bb", Invisible("零宽字符 U+200B")},
        {"名称", "a\u200db", Invisible("零宽字符 U+200D")},
        {"名称", "\ufeffa", Invisible("零宽字符 U+FEFF")},
        {"名称", "\u3000钢板", Invisible("空白字符 U+3000")},  // ideographic space
        {"名称", "钢板\u3000", Invisible("空白字符 U+3000")},
        {"名称", "钢板\u00a0", Invisible("空白字符 U+00A0")},
        {"名称", "\u2009钢板", Invisible("空白字符 U+2009")},
        {"名称", "\u3000", Invisible("空白字符 U+3000")},
        {"名称", "镀锌\u3000钢板", kAccepted},  // inside a name, a blank of another width
        {"名称", "钢板\u00a0B", kAccepted},
        {"名称", "不锈钢\u00b7304", kAccepted},  // a middle dot is no blank
        {"缩写", "G\tI", kTab},
        {"缩写", "\u3000GI", Invisible("空白字符 U+3000")},
    };
    for (const Refusal& c : cases) {
        EXPECT_EQ(Verdict(c.caption, c.text), c.expected) << c.caption << "=" << c.text;
    }
}

TEST_F(MaterialValueCheckTest, NumericRows) {
    // Two checks run in turn: first the characters, then the value against the bound. "5-" fails
    // the first; "-" and "." pass it but give no value above the bound, so they get the range
    // message. The 400-digit rows cover numbers too large or too small for a double: the huge
    // positive one is accepted, the tiny and the huge negative ones are out of range.
    const std::vector<Case> cases = {
        {"密度(kg/m³)", "7850", kAccepted},
        {"密度(kg/m³)", "1.2.3", kAccepted},  // read as 1.2
        {"密度(kg/m³)", "007", kAccepted},
        {"密度(kg/m³)", "0.0000011", kAccepted},
        {"密度(kg/m³)", "5.", kAccepted},
        {"密度(kg/m³)", ".5", kAccepted},
        {"密度(kg/m³)", "1" + std::string(400, '0'), kAccepted},  // too large for a double
        {"密度(kg/m³)", "0.000001", kRange},
        {"密度(kg/m³)", "0.0000009", kRange},
        {"密度(kg/m³)", "0." + std::string(400, '0') + "1", kRange},
        {"密度(kg/m³)", "0", kRange},
        {"密度(kg/m³)", "000", kRange},
        {"密度(kg/m³)", "-5", kRange},
        {"密度(kg/m³)", "-" + std::string(400, '9'), kRange},
        {"密度(kg/m³)", "-", kRange},
        {"密度(kg/m³)", ".", kRange},
        {"密度(kg/m³)", "..", kRange},
        {"密度(kg/m³)", "-.", kRange},
        {"密度(kg/m³)", "5-", kNotNumeric},
        {"密度(kg/m³)", "--5", kNotNumeric},
        {"密度(kg/m³)", "+5", kNotNumeric},
        {"密度(kg/m³)", "1e5", kNotNumeric},
        {"密度(kg/m³)", " 5", kNotNumeric},
        {"密度(kg/m³)", "5 ", kNotNumeric},
        {"密度(kg/m³)", "", kNotNumeric},
        {"密度(kg/m³)", "1,5", kNotNumeric},
        {"密度(kg/m³)", "５", kNotNumeric},  // a full-width digit
        {"密度", "abc", kNotNumeric},        // any caption but the two is numeric
        {"防火", "1", kAccepted},
        {"防火", "0", kRange},
        // A caption with a unit suffix is never the name or the abbreviation row.
        {"名称(mm)", "", kNotNumeric},
        {"名称(mm)", "钢", kNotNumeric},
        {"名称(mm)", "乙", kNotNumeric},
        {"名称(mm)", "5", kAccepted},
        {"缩写(-)", "GI", kNotNumeric},
        {"名称 ", "钢", kNotNumeric},
        {"", "钢", kNotNumeric},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Verdict(c.caption, c.text), c.expected) << c.caption << "=" << c.text;
    }
}

TEST_F(MaterialValueCheckTest, CheckingChangesNothing) {
    // The texts end in a taken, an empty, a forbidden and an accepted name. Even the accepted one
    // must not be applied: Check only judges, and storing the value is left to the caller.
    for (const char* text : {"乙", "", "a/b", "新名字"}) Verdict("名称", text);
    Verdict("密度(kg/m³)", "-5");
    EXPECT_EQ(m_pEdited->GetMaterialName(), CString(u"甲"));
    EXPECT_FALSE(m_pEdited->IsModified());
    for (int i = 0; i < m_pEdited->GetCount(); ++i)
        EXPECT_FALSE(m_pEdited->GetItem(i)->IsModified());
}

TEST_F(MaterialValueCheckTest, WithoutATypeNoNameIsTaken) {
    // With no type there is no list of names to search, so 乙 passes. With a type but no edited
    // material nothing is skipped, so even 甲 counts as taken. The empty check needs neither
    // pointer.
    EXPECT_TRUE(Check(u"名称", u"乙", nullptr, m_pEdited).bAccepted);
    EXPECT_TRUE(Check(u"名称", u"乙", nullptr, nullptr).bAccepted);
    EXPECT_EQ(Check(u"名称", u"乙", m_pType, nullptr).strMessage.ToUtf8(), kExists);
    EXPECT_EQ(Check(u"名称", u"甲", m_pType, nullptr).strMessage.ToUtf8(), kExists)
        << "nothing excluded";
    EXPECT_EQ(Check(u"名称", u"", nullptr, nullptr).strMessage.ToUtf8(), kEmpty);
}

// Tests the characters alone, without a store: "-" and "..." are true here although Check later
// refuses such texts by their value. A minus counts only in first place, and an empty text is
// false.
TEST(MaterialValueCheckIsNumeric, DigitsPointsAndALeadingMinus) {
    struct NumericCase {
        const char16_t* text;
        bool expected;
    };
    // The full-width and Arabic-Indic digits show that only ASCII digits pass.
    const NumericCase cases[] = {
        {u"0", true},    {u"007", true},  {u"1.2.3", true}, {u".", true},   {u"-", true},
        {u"-.5", true},  {u"...", true},  {u"", false},     {u"5-", false}, {u"-5-", false},
        {u"+5", false},  {u"1e5", false}, {u"1E5", false},  {u" 5", false}, {u"5 ", false},
        {u"0x1", false}, {u"1,5", false}, {u"５", false},   {u"٣", false},
    };
    for (const NumericCase& c : cases) {
        EXPECT_EQ(IsNumeric(CString(c.text)), c.expected) << CString(c.text).ToUtf8();
    }
    // The explicit length 2 keeps the null character in the string. The table's pointers end at
    // the first null, so there this row would test just "5" and be true.
    EXPECT_FALSE(IsNumeric(CString(std::u16string(u"5\0", 2))));
}

}  // namespace
}  // namespace catalogue_test
