// The link check itself, on small pages that hold each way a link is written, hidden in code
// or broken, so that a check that passes on the real guides is known to look at their links.

#include "MarkdownLinks.h"

#include <map>

#include <gtest/gtest.h>

namespace {

using kes::testing::BrokenLinks;
using kes::testing::HeadingAnchors;
using kes::testing::RelativeLinks;
using Strings = std::vector<std::string>;

// Runs a Markdown link checker over small pages held in strings, with no file system behind them.
// The tests widen step by step: first the anchors that a page's headings give, then the relative
// links in a page with their line numbers, then whole pages checked against a tree of files. The
// last step reaches the tree only through a callback, so a map can take the place of a folder on
// disk.
TEST(MarkdownLinksTest, AnchorsAreNamedAsTheForgeNamesThem) {
    const struct {
        const char* page;
        Strings anchors;
    } cases[] = {
        {"# Office guide\n\n## Roles and grants\n", {"office-guide", "roles-and-grants"}},
        {"## Tests, fuzzing and benchmarks", {"tests-fuzzing-and-benchmarks"}},
        {"### 1. A save killed at any moment (`CrashDuringSaveTest`)",
         {"1-a-save-killed-at-any-moment-crashduringsavetest"}},
        {"## Figures\n## Figures\n## Figures\n", {"figures", "figures-1", "figures-2"}},
        {"## Speed tricks: which stayed, with their figures",
         {"speed-tricks-which-stayed-with-their-figures"}},
        {"## 材料库：导入…", {"材料库导入"}},
        {"## The store_document\n", {"the-store_document"}},
        {"## See [the guide](other.md) ##\n", {"see-the-guide"}},
        {"   # Three blanks before\n    # Four: code\n", {"three-blanks-before"}},
        {"#hashtag\n\n```\n# a comment in a shell block\n```\n~~~\n## nor here\n~~~\n## After\n",
         {"after"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // Order counts as well as content. A repeated heading gets a number from its second use
        // on, so three headings "Figures" give figures, figures-1 and figures-2.
        EXPECT_EQ(HeadingAnchors(c.page), c.anchors);
    }
}

TEST(MarkdownLinksTest, LinksInProseAreFoundAndCodeIsLeftAlone) {
    const char* page =
        "# Page\n"
        "\n"
        "See [the guide](docs/guide.md#start) and ![a picture](images/shot.png).\n"
        "Two on a line: [a](a.md), [b](<b c.md> \"title\").\n"
        "A target with parentheses: [p](notes_(old).md).\n"
        "Off the tree: [web](https://example.org/x.md), [mail](mailto:a@b.c), [net](//host/x).\n"
        "In a code span: `[not](code.md)` and ``[nor](this.md)``.\n"
        "\n"
        "    [an indented](code-block.md)\n"
        "\n"
        "```markdown\n"
        "[fenced](away.md)\n"
        "```\n"
        "\n"
        "- an item\n"
        "\n"
        "    [the item's own paragraph](item.md)\n"
        "\n"
        "[ref]: reference.md#part\n"
        "[site]: https://example.org\n";
    std::vector<std::pair<int, std::string>> found;
    for (const auto& link : RelativeLinks(page)) {
        found.emplace_back(link.line, link.target);
    }
    const std::vector<std::pair<int, std::string>> expected = {
        {3, "docs/guide.md#start"},
        {3, "images/shot.png"},
        {4, "a.md"},
        {4, "b c.md"},
        {5, "notes_(old).md"},
        {17, "item.md"},
        {19, "reference.md#part"},
    };
    EXPECT_EQ(found, expected);
}

TEST(MarkdownLinksTest, EveryBrokenLinkIsNamedWithItsPlace) {
    const std::map<std::string, std::string> tree = {
        {"README.md",
         "# Top\n"
         "[guide](docs/guide.md), [its part](docs/guide.md#the-part), [here](#top),\n"
         "[folder](docs/), [picture](docs/shot.png), [spaced](docs/a%20b.md#x)\n"
         "[gone](docs/gone.md)\n"
         "[no part](docs/guide.md#no-such-part)\n"
         "[not here](#elsewhere)\n"
         "[out](../outside.md)\n"
         "[empty]()\n"},
        {"docs", ""},
        {"docs/guide.md",
         "# Guide\n## The part\n[back](../README.md#top) [picture](shot.png#top)\n"},
        {"docs/shot.png", "PNG"},
        {"docs/a b.md", "# X\n"},
    };
    // An empty optional means that the path does not exist. The folder docs is therefore in the
    // map with an empty text, which differs from a missing entry.
    const auto read = [&](const std::string& path) -> std::optional<std::string> {
        const auto it = tree.find(path);
        return it == tree.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    const Strings expected = {
        "README.md:4: docs/gone.md: no such file 'docs/gone.md'",
        "README.md:5: docs/guide.md#no-such-part: no heading of 'docs/guide.md' has the anchor "
        "'no-such-part'",
        "README.md:6: #elsewhere: no heading of 'README.md' has the anchor 'elsewhere'",
        "README.md:7: ../outside.md: leads out of the tree",
        "README.md:8: : an empty link",
        "docs/guide.md:3: shot.png#top: an anchor into 'docs/shot.png', which has no headings",
    };
    EXPECT_EQ(BrokenLinks({"README.md", "docs/guide.md"}, read), expected);
    // A page that cannot be read is reported by its path alone, as there is no line to name.
    EXPECT_EQ(BrokenLinks({"docs/missing.md"}, read), Strings{"docs/missing.md: no such page"});
}

}  // namespace
