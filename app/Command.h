#pragma once
// A command of kesmaterial: one function in its own file, listed in the table of
// CommandTable.cpp.

#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "StoreLocation.h"
#include "StoreSession.h"

namespace kesmaterial {

class CommandContext {
public:
    // A command that only `reads` never makes a store file where none is, and ends quietly
    // when the reader of its output went away.
    CommandContext(std::vector<std::string> arguments, StoreLocation location, std::ostream& out,
                   std::ostream& err, bool reads = false)
        : m_arguments(std::move(arguments)),
          m_location(std::move(location)),
          m_out(out),
          m_err(err),
          m_bReads(reads) {}

    const std::vector<std::string>& Arguments() const { return m_arguments; }
    std::ostream& Out() { return m_out; }
    // Prints one error line ("kesmaterial: ...") and gives back the exit status.
    int Fail(int exitCode, std::string_view message);
    // The command's usage line as an error, exit status 1; `problem`, when given, says first
    // what is wrong.
    int UsageError(std::string_view usage, std::string_view problem = {});

    // Flushes the output: 0, or exit status 3 after the error when some of it was lost. A
    // command whose output must not be lost writes it before it saves, and calls this first.
    // A reading command whose output went to a pipe that its reader closed dies of SIGPIPE
    // here without a word, as the standard tools do (`kesmaterial list … | head -1`).
    int FlushOutput();

    // Opens the store (creating it with the standard catalogue when missing, except for a
    // reading command on a file path given by --store or $KESMATERIAL_STORE: there a missing
    // store is an error); 0, or the exit status after the error is printed.
    int OpenStore();
    const StoreLocation& Location() const { return m_location; }
    StoreSession& Session() { return m_session; }

    // A change refused because another program saved first (or held the file too long) is
    // redone on what that program saved, unless that program changed one of the same
    // materials. The tries of one run
    // share what each material was when the first try read it (GUID -> its values).
    using SeenMaterials = std::unordered_map<std::string, std::string>;
    void ShareSeen(SeenMaterials& seen) { m_pSeen = &seen; }
    SeenMaterials* Seen() { return m_pSeen; }
    void NoteSaveConflict() { m_bSaveConflict = true; }
    // Notes a conflict for a store call that failed with `status` when it is one to redo: a
    // conflict, or a file held past SQLite's short wait. A server's lock wait that ran out
    // already waited as long as the office allows, and is not waited out again.
    void NoteRefusal(KES::ErrorStatus status);
    // What the first try printed (the GUID of a new material or a copy, the summary of an
    // import), which its redoing keeps.
    std::string& FirstOutput() { return m_pSeen != nullptr ? (*m_pSeen)[""] : m_strFirstOutput; }
    bool SaveConflicted() const { return m_bSaveConflict; }

private:
    std::vector<std::string> m_arguments;
    StoreLocation m_location;
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_bReads = false;
    StoreSession m_session;
    SeenMaterials* m_pSeen = nullptr;
    bool m_bSaveConflict = false;
    std::string m_strFirstOutput;
};

using CommandFunction = int (*)(CommandContext& context);

// A row of the table in CommandTable.cpp. `kesmaterial NAME --help` prints the usage and
// the summary from it; the run function never sees --help.
struct Command {
    const char* name;
    const char* usage;    // arguments after the name
    const char* summary;  // what it does, for --help
    CommandFunction run;
    // Only reads the store: never makes a store file (see CommandContext).
    bool reads = false;
};

const std::vector<Command>& Commands();
const Command* FindCommand(std::string_view name);
// The answer to `kesmaterial NAME --help`.
void PrintCommandHelp(std::ostream& out, const Command& command);

// The commands, each in its own file.
int RunTypes(CommandContext& context);
int RunList(CommandContext& context);
int RunShow(CommandContext& context);
int RunNames(CommandContext& context);
int RunDensity(CommandContext& context);
int RunShort(CommandContext& context);
int RunNew(CommandContext& context);
int RunSet(CommandContext& context);
int RunDelete(CommandContext& context);
int RunFind(CommandContext& context);
int RunCopy(CommandContext& context);
int RunMove(CommandContext& context);
int RunDump(CommandContext& context);
int RunLoad(CommandContext& context);
int RunExport(CommandContext& context);
int RunImport(CommandContext& context);
int RunManage(CommandContext& context);
int RunInit(CommandContext& context);

}  // namespace kesmaterial
