// The man page written at build time lists what the program does: every command of --help,
// each with the usage --help prints, and every exit status the program ends with.

#include <regex>
#include <set>
#include <sstream>

#include "CliRunner.h"

namespace clitest {
namespace {

// A roff line as it reads: font changes gone, \- a hyphen, \e a backslash.
std::string Plain(std::string line) {
    line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line = std::regex_replace(line, std::regex(R"(\\e)"), "\\");
    return line;
}

// The lines after each ".TP" of a section: its entries' headings.
std::vector<std::string> Headings(const std::string& page, const std::string& section) {
    std::vector<std::string> headings;
    std::istringstream in(page);
    bool inSection = false;
    bool afterTp = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH ", 0) == 0) {
            inSection = line == ".SH " + section;
            continue;
        }
        if (!inSection) continue;
        if (afterTp) headings.push_back(Plain(line));
        afterTp = line == ".TP";
    }
    return headings;
}

class CliManPageTest : public CliTest {};

TEST_F(CliManPageTest, ListsEveryCommandOfHelpAndEveryExitStatus) {
    const std::string page = ReadBytes(KES_MAN_PAGE);
    ASSERT_FALSE(page.empty()) << KES_MAN_PAGE;
    EXPECT_EQ(page.rfind(".TH KESMATERIAL 1 ", 0), 0u);

    // --help's commands, each with its usage: "  NAME USAGE  SUMMARY".
    const CliResult help = Run({"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    std::vector<std::string> usages;
    std::istringstream lines(help.out);
    bool inCommands = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "commands:") {
            inCommands = true;
        } else if (line.empty()) {
            inCommands = false;
        } else if (inCommands) {
            const std::size_t end = line.find("  ", 2);
            usages.push_back(line.substr(2, end == std::string::npos ? end : end - 2));
        }
    }
    ASSERT_GE(usages.size(), 17u) << help.out;
    // A usage that fills its column runs into the summary after two blanks: the usage ends
    // before them, so compare each with the page's heading by its start.
    const std::vector<std::string> headings = Headings(page, "COMMANDS");
    ASSERT_EQ(headings.size(), usages.size()) << ::testing::PrintToString(headings);
    for (std::size_t i = 0; i < usages.size(); ++i) {
        EXPECT_EQ(headings[i].rfind(usages[i], 0), 0u) << headings[i] << " / " << usages[i];
    }
    EXPECT_EQ(page.find("__complete"), std::string::npos) << "the completion's own command";

    // 141: killed by SIGPIPE, as a shell reports a reading command whose reader went away.
    const std::vector<std::string> statuses = Headings(page, "EXIT STATUS");
    EXPECT_EQ(statuses, (std::vector<std::string>{".B 0", ".B 1", ".B 2", ".B 3", ".B 141"}));
    for (const char* section : {"STORE", "SERVER ADDRESSES", "EXIT STATUS", "ENVIRONMENT", "FILES"})
        EXPECT_NE(page.find(std::string("\n.SH ") + section + "\n"), std::string::npos) << section;
}

}  // namespace
}  // namespace clitest
