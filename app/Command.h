#pragma once
// A command of kesmaterial: one function in its own file, and one row of the table in
// CommandTable.cpp that everything else about it comes from (--help, the man page, the
// completion script, whether it is redone, whether it may make a store).

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "CommandContext.h"

namespace kesmaterial {

using CommandFunction = int (*)(CommandContext& context);

// Whether a command only reads the store: a reading command never makes a store file (see
// CommandContext) and may take --json.
enum class Access { Reads, Writes };
// Whether a command refused because another program saved first is read again and redone.
enum class AfterConflict { Ends, Redone };

struct Command {
    const char* name;
    const char* usage;    // arguments after the name, without --json and --quiet
    const char* summary;  // what it does, one sentence without its full stop
    CommandFunction run;
    Access access = Access::Writes;
    AfterConflict afterConflict = AfterConflict::Ends;
    // Takes --json: the shape of the one JSON document it then prints, with the field names
    // that scripts may rely on (null: no --json).
    const char* json = nullptr;
    bool progress = false;  // long work: a progress line on a terminal, off with --quiet
    bool hidden = false;    // the completion script's own: in neither --help nor the man page
    // What the man page says beyond the summary: plain sentences, empty for nothing more.
    const char* details = "";
};

const std::vector<Command>& Commands();
const Command* FindCommand(std::string_view name);
// "NAME ARGUMENTS [--json] [--quiet]", as --help and usage errors print it.
std::string CommandUsage(const Command& command);
// The answer to `kesmaterial NAME --help`.
void PrintCommandHelp(std::ostream& out, const Command& command);
// The long options that a command's usage names (--csv, --type, ...), in order, once each.
std::vector<std::string> CommandOptions(const Command& command);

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
int RunComplete(CommandContext& context);
int RunHistory(CommandContext& context);
int RunRestore(CommandContext& context);

}  // namespace kesmaterial
