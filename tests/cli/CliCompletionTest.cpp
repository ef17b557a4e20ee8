// The bash completion script, sourced in bash and asked as bash asks it (COMP_WORDS and
// COMP_CWORD, the function, COMPREPLY): a table of command lines and the words offered, with
// bash-completion's helpers loaded as an interactive shell has them, and without them as
// zsh's bash compatibility calls it.

#include <fcntl.h>

#include <sstream>

#include "ChildProcess.h"
#include "CliRunner.h"

namespace clitest {
namespace {

const std::string kSteelGuid = "2df04d65-1d87-4aef-b8ae-a75168ebc739";  // 镀锌钢板, system
const char* const kBashCompletion = "/usr/share/bash-completion/bash_completion";

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The words as bash hands them to a completion function: an '=' (one of COMP_WORDBREAKS)
// is a word of its own, between the parts before and after it.
std::vector<std::string> AsBashSplitsThem(const std::vector<std::string>& words) {
    std::vector<std::string> split;
    for (const std::string& word : words) {
        std::size_t start = 0;
        for (std::size_t at = word.find('='); at != std::string::npos; at = word.find('=', start)) {
            if (at > start) split.push_back(word.substr(start, at - start));
            split.push_back("=");
            start = at + 1;
        }
        if (start < word.size() || word.empty() || word.back() == '=')
            split.push_back(word.substr(start));
    }
    return split;
}

struct Completion {
    std::vector<std::string> line;  // the words up to the cursor, the last one being typed
    std::vector<std::string> offered;
    std::string storeVariable = {};  // $KESMATERIAL_STORE, when set
};

class CliCompletionTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        m_store = MadeStore("store.db");
        const CliResult made = RunOn(m_store, {"new", "风管管材", "名称=测试板"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        m_userGuid = made.out.substr(0, made.out.size() - 1);
        m_missing = NewStore("missing.db");
    }

    // What the function offers for each line, run in one bash.
    std::vector<std::vector<std::string>> Complete(const std::vector<Completion>& cases,
                                                   bool withHelpers) {
        std::ostringstream script;
        script << "unset KESMATERIAL_STORE XDG_DATA_HOME\nexport HOME="
               << ShellQuoted(Temp("").string()) << '\n';
        if (withHelpers) script << "source " << kBashCompletion << '\n';
        script << "source " << ShellQuoted(KES_COMPLETION_SCRIPT) << "\n"
               << "complete -p kesmaterial >/dev/null || exit 9\n"
               // try LINE WORD...: the line as typed, then its words as bash split them.
               << "try() {\n"
                  "  COMP_LINE=$1; COMP_POINT=${#COMP_LINE}; shift\n"
                  "  COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()\n"
                  "  _kesmaterial\n"
                  "  echo '<<'; for w in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$w\"; done; "
                  "echo '>>'\n"
                  "}\n";
        for (const Completion& c : cases) {
            if (!c.storeVariable.empty())
                script << "KESMATERIAL_STORE=" << ShellQuoted(c.storeVariable) << ' ';
            std::string line;
            for (const std::string& word : c.line) line += (line.empty() ? "" : " ") + word;
            script << "try " << ShellQuoted(line);
            for (const std::string& word : withHelpers ? AsBashSplitsThem(c.line) : c.line)
                script << ' ' << ShellQuoted(word);
            script << '\n';
        }
        WriteBytes(Temp("driver.sh"), script.str());

        const pid_t child = fork();
        if (child == 0) {
            const int out = open(Temp("driver.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int in = open("/dev/null", O_RDONLY);
            if (out < 0 || in < 0) _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            execl("/bin/bash", "bash", "--noprofile", "--norc", Temp("driver.sh").c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int exitCode = -1;
        EXPECT_TRUE(WaitForChild(child, exitCode)) << "bash did not end";
        EXPECT_EQ(exitCode, 0);
        std::vector<std::vector<std::string>> offered;
        std::istringstream out(ReadBytes(Temp("driver.out")));
        for (std::string line; std::getline(out, line);) {
            if (line == "<<")
                offered.emplace_back();
            else if (line != ">>" && !offered.empty())
                offered.back().push_back(line);
        }
        return offered;
    }

    std::vector<Completion> Cases() const {
        const std::string& s = m_store;
        const std::string k = KESMATERIAL_PATH;
        std::vector<std::string> commands = {"init",    "types", "list",   "show",    "names",
                                             "density", "short", "new",    "set",     "delete",
                                             "find",    "copy",  "move",   "history", "restore",
                                             "dump",    "load",  "export", "import"};
#ifdef KES_WITH_MANAGE
        commands.push_back("manage");
#endif
        const std::vector<std::string> types = {"风管管材", "保温材料", "水管管材", "防火包覆材料"};
        return {
            {{k, ""}, commands},
            {{k, "--store", s, "li"}, {"list"}},
            {{k, "--"}, {"--store", "--help", "--version"}},
            {{k, "--store", s, "import", "--"},
             {"--csv", "--type", "--dry-run", "--on-conflict", "--json", "--quiet", "--help"}},
            {{k, "--store", s, "show", "--"}, {"--json", "--help"}},
            {{k, "--store", s, "dump", "--"}, {"--history", "--quiet", "--help"}},
            {{k, "--store", s, "history", "--"},
             {"--since", "--limit", "--prune-before", "--json", "--help"}},
            {{k, "--store", s, "history", "--limit", ""}, {}},  // a number: the user's
            {{k, "--store", s, "list", ""}, types},
            {{k, "--store=" + s, "list", "风"}, {"风管管材"}},
            {{k, "list", "保"}, {"保温材料"}, s},
            {{k, "--store", s, "export", "--csv", "--type", "防"}, {"防火包覆材料"}},
            {{k, "--store", s, "names", ""}, {"管材", "保温层", "防火包覆"}},
            {{k, "--store", s, "import", "--on-conflict", "re"}, {"replace", "rename"}},
            // Only user materials can be changed, deleted or moved: the one of the store.
            {{k, "--store", s, "set", ""}, {m_userGuid}},
            {{k, "--store", s, "delete", m_userGuid.substr(0, 6)}, {m_userGuid}},
            {{k, "--store", s, "show", kSteelGuid.substr(0, 5)}, {kSteelGuid}},
            {{k, "--store", s, "copy", kSteelGuid.substr(0, 5)}, {kSteelGuid}},
            {{k, "--store", s, "move", m_userGuid, "f"}, {"first"}},
            {{k, "--store", s, "history", kSteelGuid.substr(0, 5)}, {kSteelGuid}},
            {{k, "--store", s, "history", "--since", "2027-01-01", kSteelGuid.substr(0, 5)},
             {kSteelGuid}},
            {{k, "--store", s, "restore", ""}, {m_userGuid}},
            {{k, "--store", s, "new", "风管管材", "密"}, {"密度="}},
            {{k, "--store", s, "set", m_userGuid, "名称=新名", "缩"}, {"缩写="}},
            {{k, "--store", s, "copy", kSteelGuid, "导"}, {"导热系数="}},
            {{k, "--store", s, "set", m_userGuid, "密度=7"}, {}},  // the value is the user's
            // A store that is not there offers nothing (and is not made: below).
            {{k, "--store", m_missing, "list", ""}, {}},
        };
    }

    std::string m_store;
    std::string m_userGuid;
    std::string m_missing;  // where no store is: a file, or a schema of the server
};

TEST_F(CliCompletionTest, OffersCommandsOptionsTypesKindsGuidsAndProperties) {
    const std::vector<Completion> cases = Cases();
    for (const bool withHelpers : {true, false}) {
        SCOPED_TRACE(withHelpers ? "with bash-completion's helpers" : "COMP_WORDS alone");
        if (withHelpers && access(kBashCompletion, R_OK) != 0) {
            ADD_FAILURE() << kBashCompletion
                          << " is missing: scripts/deps.sh installs bash-completion";
            continue;
        }
        const auto offered = Complete(cases, withHelpers);
        ASSERT_EQ(offered.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(offered[i], cases[i].offered) << ::testing::PrintToString(cases[i].line);
        }
    }
    EXPECT_FALSE(StoreExists(m_missing));
}

// Where there is a choice, each GUID is shown with its material's name.
TEST_F(CliCompletionTest, GuidsAreShownWithTheirNames) {
    const auto offered = Complete({{{KESMATERIAL_PATH, "--store", m_store, "show", ""}, {}}}, true);
    ASSERT_EQ(offered.size(), 1u);
    const std::vector<std::string>& shown = offered[0];
    EXPECT_EQ(shown.size(), 29u);  // the standard catalogue's 28 and the user's one
    EXPECT_NE(std::find(shown.begin(), shown.end(), kSteelGuid + "  (镀锌钢板)"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), m_userGuid + "  (测试板)"), shown.end());
}

}  // namespace
}  // namespace clitest
