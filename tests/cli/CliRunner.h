#pragma once
// Runs the built kesmaterial as a child process, in a temporary home of its own so that no
// test ever reaches the user's real store.

#include "kes/testing/FileBytes.h"
#include "kes/testing/ProgramForUser.h"
#include "kes/testing/TempFolder.h"
#include "kes/testing/TestStores.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace clitest {

struct CliResult {
    int exitCode = -1;  // -1 when a signal ended the child
    int signal = 0;     // the signal that ended it
    std::string out;
    std::string err;
};

using kes::testing::kNobody;
using kes::testing::ReadBytes;
using kes::testing::TestStores;
using kes::testing::WriteBytes;

// Where the child's standard streams lead, for the runs that test failing reads and writes.
// FirstLine: a pipe of one page that the test reads up to the first line feed and then
// closes, as `| head -1` does; out holds what it read.
enum class Output { File, DevFull, Closed, BrokenPipe, FirstLine };
struct Streams {
    bool closeInput = false;
    Output output = Output::File;       // out is empty unless File or FirstLine
    bool asNobody = false;              // run as nobody when the test runs as root
    std::filesystem::path folder = {};  // the child's current folder; empty: the test's
};

// `text` with its ASCII letters in upper case, as Windows tools write GUIDs.
inline std::string UpperCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override;

    // HOME is the temporary folder and KESMATERIAL_STORE and XDG_DATA_HOME are unset, unless
    // `env` says otherwise (an empty optional unsets the variable).
    CliResult Run(const std::vector<std::string>& args, const std::string& input = "",
                  const std::map<std::string, std::optional<std::string>>& env = {},
                  const Streams& streams = {});
    // The same with --store STORE in front.
    CliResult RunOn(const std::string& store, std::vector<std::string> args,
                    const std::string& input = "");
    std::filesystem::path Temp(const std::string& name) const { return m_dir / name; }
    // The place of a new store, named like a file in the temporary folder: that file, or in
    // a server run a fresh schema of the test server.
    std::string NewStore(const std::string& name) const {
        return TestStores::NewLocation(Temp(name).string());
    }
    // A new store made by `kesmaterial init` there, for the reading commands that make
    // none.
    std::string MadeStore(const std::string& name);
    static bool StoreExists(const std::string& store) { return TestStores::Exists(store); }
    // A failed run on a new place left no store there. Files only: on a server the first
    // use sets the store up whatever the command then does, for from then on other programs
    // may be using it.
    static bool LeftNoStore(const std::string& store) {
        return TestStores::OnServer() || !StoreExists(store);
    }
    // A new user material of `type` with `values` ("名称=…" as `new` takes them) that no
    // writer would take, as older stores or other programs may hold it: made under stand-in
    // texts, then given the real ones in a dump loaded back with --no-check. Its GUID.
    std::string NewUnchecked(const std::string& store, const std::string& type,
                             const std::vector<std::string>& values);
    // What the store holds, to compare before and after a command.
    static std::string StoreSnapshot(const std::string& store) {
        return TestStores::Snapshot(store);
    }

private:
    // The program to start: the built one, or for nobody one it can reach.
    std::string ProgramFor(bool asNobody, std::string& why);

    kes::testing::TempFolder m_folder;
    std::filesystem::path m_dir;
    kes::testing::TempFolder m_programs;  // made when a run as nobody needs a copy
};

}  // namespace clitest
