#include <algorithm>
#include <cctype>
#include <ostream>

#include "Command.h"

namespace kesmaterial {

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {.name = "init",
         .usage = "",
         .summary = "make a store with the standard catalogue where none is yet",
         .run = RunInit},
        {.name = "types",
         .usage = "",
         .summary = "the material types: id, name, system and user material counts",
         .run = RunTypes,
         .access = Access::Reads,
         .json = true},
        {.name = "list",
         .usage = "TYPE",
         .summary = "the materials of a type, system then user: sys/user, material id (the "
                    "record's product), GUID, name, fire flag",
         .run = RunList,
         .access = Access::Reads,
         .json = true},
        {.name = "show",
         .usage = "GUID",
         .summary = "one material's property values, captioned as the editor shows them",
         .run = RunShow,
         .access = Access::Reads,
         .json = true},
        {.name = "names",
         .usage = "KIND [--water]",
         .summary = "display names of a kind (管材, 保温层, 防火包覆) for an air-duct setting, "
                    "or a water-pipe one with --water",
         .run = RunNames,
         .access = Access::Reads,
         .json = true},
        {.name = "density",
         .usage = "NAME",
         .summary = "density of the air-duct material of that display name",
         .run = RunDensity,
         .access = Access::Reads,
         .json = true},
        {.name = "short",
         .usage = "NAME",
         .summary = "short name of the air-duct material of that display name",
         .run = RunShort,
         .access = Access::Reads,
         .json = true},
        {.name = "new",
         .usage = "TYPE [PROP=VALUE ...]",
         .summary = "add a user material and print its GUID",
         .run = RunNew,
         .afterConflict = AfterConflict::Redone},
        {.name = "set",
         .usage = "GUID PROP=VALUE ...",
         .summary = "change property values of a user material",
         .run = RunSet,
         .afterConflict = AfterConflict::Redone},
        {.name = "delete",
         .usage = "GUID",
         .summary = "delete a user material",
         .run = RunDelete,
         .afterConflict = AfterConflict::Redone},
        {.name = "find",
         .usage = "TEXT",
         .summary = "the materials whose name or abbreviation contains TEXT (any letter case): "
                    "the type name, then the material as list prints it",
         .run = RunFind,
         .access = Access::Reads,
         .json = true},
        {.name = "copy",
         .usage = "GUID [PROP=VALUE ...]",
         .summary = "add a user material with every value of another one, under a fresh name; "
                    "print its GUID",
         .run = RunCopy,
         .afterConflict = AfterConflict::Redone},
        {.name = "move",
         .usage = "GUID up|down|first|last",
         .summary = "move a user material within its type's user materials",
         .run = RunMove,
         .afterConflict = AfterConflict::Redone},
        {.name = "dump",
         .usage = "",
         .summary = "print the whole store as a store document",
         .run = RunDump,
         .access = Access::Reads,
         .progress = true},
        // A load replaces the whole store, over what it read, and is never redone on top of
        // another program's save.
        {.name = "load",
         .usage = "[--no-check] FILE",
         .summary = "replace the whole store with a document (- reads standard input), after "
                    "checking the catalogue it gives as the editor would (--no-check: load it "
                    "as it is)",
         .run = RunLoad,
         .progress = true},
        {.name = "export",
         .usage = "[--csv] [--type NAME]... [FILE|-]",
         .summary = "write user materials to a materials file (--csv: one type for "
                    "spreadsheets)",
         .run = RunExport,
         .access = Access::Reads,
         .progress = true},
        {.name = "import",
         .usage = "[--csv] [--type NAME]... FILE|- [--dry-run] "
                  "[--on-conflict fail|skip|replace|rename]",
         .summary = "merge a materials file (or CSV of one type) into the user materials by "
                    "GUID (--type: only those types of a materials file; --dry-run: list what "
                    "it would do, change nothing, and with --json as one document)",
         .run = RunImport,
         .afterConflict = AfterConflict::Redone,
         .json = true,
         .progress = true},
#ifdef KES_WITH_MANAGE
        {.name = "manage",
         .usage = "[--view] [--type NAME] [--guid GUID]",
         .summary = "the material library dialog (--view: browse and choose); the default "
                    "command",
         .run = RunManage},
#endif
        // The words the completion script offers: kesmaterial __complete commands, options
        // COMMAND, types, kinds, guids COMMAND, properties TYPE|GUID.
        {.name = "__complete",
         .usage = "WHAT [ARGUMENT]",
         .summary = "words for the shell's completion",
         .run = RunComplete,
         .access = Access::Reads,
         .hidden = true},
    };
    return commands;
}

const Command* FindCommand(std::string_view name) {
    for (const Command& command : Commands()) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

std::string CommandUsage(const Command& command) {
    std::string usage = command.name;
    if (*command.usage != '\0') usage += std::string(" ") + command.usage;
    if (command.json) usage += " [--json]";
    if (command.progress) usage += " [--quiet]";
    return usage;
}

void PrintCommandHelp(std::ostream& out, const Command& command) {
    out << "usage: kesmaterial [--store PATH] " << CommandUsage(command) << "\n\n"
        << command.summary << ".\n";
    if (command.json) out << "--json: the same as one JSON document.\n";
    if (command.progress) {
        out << "--quiet: no progress line on a terminal (shown when the work takes more than a "
               "second).\n";
    }
}

std::vector<std::string> CommandOptions(const Command& command) {
    const std::string usage = CommandUsage(command);
    std::vector<std::string> options;
    for (std::size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at)) {
        std::size_t end = at + 2;
        while (end < usage.size() &&
               (std::isalnum(static_cast<unsigned char>(usage[end])) || usage[end] == '-')) {
            ++end;
        }
        std::string option = usage.substr(at, end - at);
        if (option.size() > 2 && std::find(options.begin(), options.end(), option) == options.end())
            options.push_back(std::move(option));
        at = end;
    }
    return options;
}

}  // namespace kesmaterial
