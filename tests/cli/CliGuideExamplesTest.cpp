// The examples of the file formats' guide, taken from docs/file-formats.md as they stand and
// given to kesmaterial: each is a file the tool takes, so that a reader who copies one gets
// what the guide says.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "CliRunner.h"

namespace clitest {
namespace {

// The first fenced block under the heading `heading` of a guide, before the next heading of
// that level; empty when there is none.
std::string GuideExample(const std::string& guide, const std::string& heading) {
    std::ifstream in(std::filesystem::path(KES_SOURCE_DIR) / "docs" / guide);
    std::string block;
    bool under = false;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (inside) {
            if (line.rfind("```", 0) == 0) return block;
            block += line + "\n";
        } else if (line.rfind("## ", 0) == 0) {
            under = line == heading;
        } else if (under && line.rfind("```", 0) == 0) {
            inside = true;
        }
    }
    return {};
}

class CliGuideExamplesTest : public CliTest {};

TEST_F(CliGuideExamplesTest, TheStoreDocumentLoadsAndDumpsAsItStands) {
    const std::string document = GuideExample("file-formats.md", "## The store document");
    ASSERT_FALSE(document.empty());
    const std::string file = Temp("example.json").string();
    ASSERT_TRUE(WriteBytes(file, document));
    const std::string store = NewStore("example.db");

    const CliResult load = RunOn(store, {"load", file});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    const CliResult types = RunOn(store, {"types"});
    EXPECT_EQ(types.out, "1\t风管管材\t1\t0\n") << types.err;
    // A dump gives the members in the order the guide shows them.
    const CliResult dump = RunOn(store, {"dump"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(nlohmann::ordered_json::parse(dump.out), nlohmann::ordered_json::parse(document));
}

TEST_F(CliGuideExamplesTest, TheMaterialsFileAndTheCsvImportIntoTheStandardCatalogue) {
    const struct {
        const char* heading;
        const char* file;
        std::vector<std::string> options;
        const char* summary;
    } cases[] = {
        {"## The materials file",
         "mine.json",
         {},
         "added 1, replaced 0, renamed 0, unchanged 0, skipped 0\n"},
        {"## CSV",
         "mine.csv",
         {"--csv", "--type", "风管管材"},
         "added 2, replaced 0, renamed 0, unchanged 0, skipped 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        const std::string example = GuideExample("file-formats.md", c.heading);
        ASSERT_FALSE(example.empty());
        const std::string file = Temp(c.file).string();
        ASSERT_TRUE(WriteBytes(file, example));
        const std::string store = MadeStore(std::string(c.file) + ".db");

        std::vector<std::string> args = {"import", file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult import = RunOn(store, args);
        EXPECT_EQ(import.exitCode, 0) << import.err;
        EXPECT_EQ(import.out, c.summary);
    }
}

}  // namespace
}  // namespace clitest
