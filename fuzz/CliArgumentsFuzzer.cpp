// kesmaterial's new and set against any arguments, run in process on a real store file.
// The input is the command line after the store option, its words separated by NUL bytes:
// "new" or "set" (anything else counts as set) and the command's arguments. The words
// "@user" and "@system" stand for the GUID of a user and of a system material.
//
// A run either succeeds, or prints an error that starts with "kesmaterial: ", exits with 1
// or 2 and leaves the store file byte for byte as it was. An argument that is not UTF-8 never
// succeeds, and no replacement character reaches the store that the input did not hold.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Command.h"
#include "ExitCode.h"
#include "FuzzChecks.h"
#include "kes/testing/FileBytes.h"
#include "kes/testing/TempFolder.h"
#include "kesdpm/CKesDPMManager.h"

namespace {

using kesfuzz::Require;

// Removed when the fuzzer ends.
kes::testing::TempFolder& ScratchFolder() {
    static kes::testing::TempFolder folder;
    return folder;
}

constexpr std::size_t kMaxWords = 24;
const std::string kReplacementCharacter = "\xEF\xBF\xBD";

using kes::testing::ReadBytes;

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    Require(kes::testing::WriteBytes(path, bytes), "the store file is written back");
}

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

Result RunCommand(const std::filesystem::path& store, const std::string& name,
                  std::vector<std::string> arguments) {
    const kesmaterial::Command* command = kesmaterial::FindCommand(name);
    Require(command != nullptr, "the command exists", name);
    std::ostringstream out;
    std::ostringstream err;
    Result result;
    {
        kesmaterial::CommandContext context(*command, std::move(arguments),
                                            kesmaterial::StoreLocation{store.string(), false}, out,
                                            err);
        result.status = command->run(context);
    }
    CKesDPMManager::GetKesDPMManager()->Close();
    result.out = out.str();
    result.err = err.str();
    return result;
}

struct Setting {
    std::filesystem::path store;
    std::string pristine;  // the store file's bytes before every run
    std::string userGuid;
    std::string systemGuid;
};

const Setting& TheSetting() {
    static const Setting setting = [] {
        Setting s;
        const char* shm = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : nullptr;
        ScratchFolder() = kes::testing::TempFolder("kes-fuzz-cli", shm != nullptr ? shm : "");
        Require(ScratchFolder().IsMade(), "a scratch folder");
        s.store = ScratchFolder().Path() / "store.db";
        // A new store with the standard catalogue and one user material.
        const Result made = RunCommand(s.store, "new", {"风管管材"});
        Require(made.status == 0, "a user material is made", made.err);
        s.userGuid = made.out.substr(0, made.out.find('\n'));
        const Result listed = RunCommand(s.store, "list", {"风管管材"});
        Require(listed.status == 0 && listed.out.rfind("sys\t", 0) == 0, "the type lists",
                listed.err);
        // sys, MATERIALID, GUID, ...
        const std::size_t afterId = listed.out.find('\t', 4) + 1;
        s.systemGuid = listed.out.substr(afterId, listed.out.find('\t', afterId) - afterId);
        s.pristine = ReadBytes(s.store);
        return s;
    }();
    return setting;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Setting& setting = TheSetting();
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= input.size() && words.size() < kMaxWords) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        words.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    const std::string command = words[0] == "new" ? "new" : "set";
    std::vector<std::string> arguments(words.begin() + 1, words.end());
    bool allUtf8 = true;
    for (std::string& argument : arguments) {
        if (argument == "@user")
            argument = setting.userGuid;
        else if (argument == "@system")
            argument = setting.systemGuid;
        allUtf8 = allUtf8 && kesfuzz::IsUtf8(argument);
    }

    WriteBytes(setting.store, setting.pristine);
    const Result result = RunCommand(setting.store, command, arguments);

    Require(result.status == kesmaterial::kExitOk || result.status == kesmaterial::kExitUsage ||
                result.status == kesmaterial::kExitRejected,
            "a sound store only succeeds or refuses the input", result.err);
    Require(kesfuzz::IsUtf8(result.err), "the error is UTF-8 text", result.err);
    if (result.status != kesmaterial::kExitOk) {
        Require(result.err.rfind("kesmaterial: ", 0) == 0 && !result.err.empty() &&
                    result.err.back() == '\n',
                "a refusal prints its error", result.err);
        Require(result.out.empty(), "a refusal prints nothing else", result.out);
        Require(ReadBytes(setting.store) == setting.pristine, "a refusal changes nothing",
                result.err);
        return 0;
    }
    Require(allUtf8, "an argument that is not UTF-8 is refused", input);
    const Result dump = RunCommand(setting.store, "dump", {});
    Require(dump.status == 0, "the saved store opens", dump.err);
    Require(dump.out.find(kReplacementCharacter) == std::string::npos ||
                input.find(kReplacementCharacter) != std::string::npos,
            "no replacement character reaches the store", input);
    return 0;
}
