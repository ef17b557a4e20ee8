// Text that is not UTF-8, in an argument of new or set or in a document for load, is an
// error (exit status 2, one line) and never reaches the store as mojibake: the store file
// stays byte for byte as it was.

#include "ReliabilityFixture.h"

namespace reliability {
namespace {

struct IllFormed {
    const char* name;
    const char* bytes;
};

const IllFormed kIllFormed[] = {
    {"LoneContinuationByte", "\x80"},
    {"CutShortSequence", "\xe9\xa3"},
    {"OverlongSlash", "\xc0\xaf"},
    {"OverlongThreeBytes", "\xe0\x80\xaf"},
    {"EncodedSurrogate", "\xed\xa0\x80"},
    {"BeyondUnicode", "\xf4\x90\x80\x80"},
    {"InvalidByte", "\xff"},
};

class HostileInputTest : public ReliabilityTest {
protected:
    void SetUp() override {
        ReliabilityTest::SetUp();
        m_store = Temp("store.db");
        const RunResult made = Kesmaterial(m_store, {"new", "风管管材"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        m_guid = made.out.substr(0, made.out.find('\n'));
    }

    // Runs a command that must be refused and checks that it changed nothing.
    void ExpectRefused(const std::vector<std::string>& args, const std::string& input = "") {
        const std::string bytes = ReadBytes(m_store);
        const RunResult result = Kesmaterial(m_store, args, input);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        ExpectOneErrorLine(result);
        EXPECT_TRUE(ReadBytes(m_store) == bytes) << "the store file was changed";
    }

    std::filesystem::path m_store;
    std::string m_guid;
};

TEST_F(HostileInputTest, TextThatIsNotUtf8IsRefusedWhereverItIsGiven) {
    for (const IllFormed& form : kIllFormed) {
        SCOPED_TRACE(form.name);
        const std::string text = std::string("材料") + form.bytes + "板";
        ExpectRefused({"set", m_guid, "名称=" + text});
        ExpectRefused({"set", m_guid, "缩写=" + text});
        ExpectRefused({"set", m_guid, text + "=1"});
        ExpectRefused({"set", text, "名称=铝板"});
        ExpectRefused({"new", "风管管材", "名称=" + text});
        ExpectRefused({"new", text});

        std::string document = CatalogueWithUserMaterials(3);
        const std::string name = "用户材料1";
        document.replace(document.find(name), name.size(), text);
        ExpectRefused({"load", "-"}, document);
    }
    // A document may also spell a lone surrogate as an escape.
    std::string document = CatalogueWithUserMaterials(3);
    const std::string name = "用户材料2";
    document.replace(document.find(name), name.size(), "\\ud800x");
    ExpectRefused({"load", "-"}, document);

    EXPECT_EQ(Dump(m_store).find("\xEF\xBF\xBD"), std::string::npos)
        << "a replacement character reached the store";
}

// Documents that no parser should trip over: each is refused like any other bad document.
TEST_F(HostileInputTest, DocumentsThatAreNotStoreDocumentsAreRefused) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::vector<std::string> documents = {
        "",
        "\xef\xbb\xbf",
        std::string("{\"format\":\"kesdpm\",\"version\":1,\"x\":1e32147483647}"),
        std::string("{\"format\":\"kesdpm\",\"version\":1e400}"),
        std::string("{\"format\":\"kesdpm\",\"version\":-0.0}"),
        std::string("{\"format\":\"kesdpm\",\"version\":18446744073709551616}"),
        "{\"format\":\"kesdpm\",\"version\":1,\"units\":" + deep + "}",
        deep,
        std::string("{\"format\":\"kesdpm\"\0,\"version\":1}", 31),
    };
    for (const std::string& document : documents) {
        SCOPED_TRACE(document.substr(0, 60));
        ExpectRefused({"load", "-"}, document);
    }
}

}  // namespace
}  // namespace reliability
