#pragma once
// The links of Markdown pages, as a forge shows them: relative targets to files of the tree
// and #anchors of headings. The README and the guides link into each other, and a moved or
// renamed section silently breaks such a link; these find every one that no longer leads
// anywhere.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes::testing {

struct MarkdownLink {
    int line = 0;        // 1-based, in the page
    std::string target;  // as written: "guide.md#section", "#section", "../bench/README.md"
};

// The anchors of a page's headings, in order, named as GitHub names them: lower case,
// punctuation dropped, blanks as hyphens, a repeated one with "-1", "-2", … after it.
std::vector<std::string> HeadingAnchors(std::string_view markdown);

// The links of a page that lead into the tree (no scheme such as https: or mailto:), outside
// code blocks and code spans: inline links and images, and reference definitions.
std::vector<MarkdownLink> RelativeLinks(std::string_view markdown);

// The text of a file by its path from the top of the tree ("docs/user-guide.md"), an empty
// text for a folder, nothing when there is no such file.
using TreeReader = std::function<std::optional<std::string>(const std::string& path)>;

// One line per link of the pages (paths from the top of the tree) whose file does not exist,
// that leaves the tree, or whose #anchor no heading of its Markdown page has:
// "docs/a.md:12: b.md#gone: no heading has the anchor 'gone'".
std::vector<std::string> BrokenLinks(const std::vector<std::string>& pages, const TreeReader& read);

}  // namespace kes::testing
