// The README and the guides in docs/ link into each other and into the tree: every link must
// lead to a file that exists and every #anchor to a heading of its page.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "MarkdownLinks.h"

namespace {

namespace fs = std::filesystem;

const fs::path kTop = KES_SOURCE_DIR;

std::optional<std::string> ReadFromTree(const std::string& path) {
    const fs::path file = kTop / path;
    std::error_code error;
    if (fs::is_directory(file, error)) {
        return std::string();
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Guides() {
    std::vector<std::string> guides;
    for (const auto& entry : fs::directory_iterator(kTop / "docs")) {
        if (entry.is_regular_file() && entry.path().extension() == ".md") {
            guides.push_back("docs/" + entry.path().filename().string());
        }
    }
    std::sort(guides.begin(), guides.end());
    return guides;
}

TEST(GuideLinksTest, EveryLinkOfTheReadmeAndTheGuidesLeadsSomewhere) {
    std::vector<std::string> pages = Guides();
    ASSERT_FALSE(pages.empty());
    pages.insert(pages.begin(), "README.md");
    std::size_t links = 0;
    for (const std::string& page : pages) {
        links += kes::testing::RelativeLinks(ReadFromTree(page).value_or("")).size();
    }
    // A reader that found no links would pass the check without looking.
    EXPECT_GT(links, pages.size());
    const std::vector<std::string> broken = kes::testing::BrokenLinks(pages, ReadFromTree);
    std::string all;
    for (const std::string& line : broken) {
        all += line + "\n";
    }
    EXPECT_TRUE(broken.empty()) << all;
}

TEST(GuideLinksTest, TheReadmeLeadsToEveryGuide) {
    std::vector<std::string> targets;
    for (const auto& link : kes::testing::RelativeLinks(ReadFromTree("README.md").value_or(""))) {
        targets.push_back(link.target.substr(0, link.target.find('#')));
    }
    for (const std::string& guide : Guides()) {
        EXPECT_NE(std::find(targets.begin(), targets.end(), guide), targets.end())
            << guide << " is linked from nowhere in README.md";
    }
}

}  // namespace
