/*
 * Holds the table that describes the program's commands and derives usage lines, help and option
 * lists from it. Each entry joins a name and its help texts to the function that runs it and to
 * flags on how it runs. FindCommand looks an entry up by name; CommandUsage builds its usage line,
 * which PrintCommandHelp prints and CommandOptions scans for option words. A new option therefore
 * has to be written in usage, or come from json or progress, to reach both the usage line and the
 * option list.
 */
#include <algorithm>
#include <cctype>
#include <ostream>

#include "Command.h"

namespace kesmaterial {

// The table is built on the first call and stays in place until the program ends, so pointers and
// references into it, such as those FindCommand returns, remain valid. The vector is const:
// nothing can be added later that would move its entries. The order of the entries is the order in
// which a caller walking the table meets them.
const std::vector<Command>& Commands() {
    // Designated initialisers must follow the order in which Command declares its fields, so a new
    // entry keeps the sequence seen here: name, usage, summary, run, then access or afterConflict,
    // json, progress, details, hidden. A field left out takes its default. The functions below
    // test json for null, but they read through usage and details at once, so those must point at
    // a string, if only an empty one.
    static const std::vector<Command> commands = {
        {.name = "init",
         .usage = "",
         .summary = "make a store with the standard catalogue where none is yet",
         .run = RunInit,
         .details = "Refused where a store (or anything else) is already."},
        {.name = "types",
         .usage = "",
         .summary = "the material types: id, name, system and user material counts",
         .run = RunTypes,
         .access = Access::Reads,
         .json = "[{\"id\": 1, \"name\": \"风管管材\", \"system\": 7, \"user\": 0}, ...]",
         .details = "One line a type: TYPEID, TYPENAME, SYSCOUNT, USERCOUNT."},
        {.name = "list",
         .usage = "TYPE",
         .summary = "the materials of a type, system then user: sys/user, material id (the "
                    "record's product), GUID, name, fire flag",
         .run = RunList,
         .access = Access::Reads,
         .json =
             "[{\"kind\": \"sys\", \"id\": 1, \"guid\": \"...\", \"name\": \"镀锌钢板\", \"fire\": "
             "false}, ...]",
         .details = "The fire flag is 0 or 1."},
        {.name = "show",
         .usage = "GUID",
         .summary = "one material's property values, captioned as the editor shows them",
         .run = RunShow,
         .access = Access::Reads,
         .json =
             "{\"guid\": \"...\", \"type\": \"风管管材\", \"system\": true, \"name\": \"...\", "
             "\"values\": {\"名称\": \"...\", \"密度\": \"7850\", ...}, \"captions\": {\"密度\": "
             "\"密度(kg/m³)\", ...}}",
         .details = "One line a property: CAPTION, VALUE. The document's values and "
                    "captions are keyed by the property name that set takes (the first "
                    "property of a name)."},
        {.name = "names",
         .usage = "KIND [--water]",
         .summary =
             "display names of a kind (管材, 保温层, 防火包覆) for an air-duct setting, or a "
             "water-pipe one with --water",
         .run = RunNames,
         .access = Access::Reads,
         .json = "[\"镀锌钢板(系统)\", ...]",
         .details = "A display name is the material's name and its library, such as 岩棉(系统)."},
        {.name = "density",
         .usage = "NAME",
         .summary = "density of the air-duct material of that display name",
         .run = RunDensity,
         .access = Access::Reads,
         .json = "{\"name\": \"镀锌钢板(系统)\", \"density\": 7850.0}",
         .details = "0 when no material matches; the number in its shortest form."},
        {.name = "short",
         .usage = "NAME",
         .summary = "short name of the air-duct material of that display name",
         .run = RunShort,
         .access = Access::Reads,
         .json = "{\"name\": \"镀锌钢板(系统)\", \"short\": \"GI\"}",
         .details = "The name without its suffix when no material matches."},
        {.name = "new",
         .usage = "TYPE [PROP=VALUE ...]",
         .summary = "add a user material and print its GUID",
         .run = RunNew,
         .afterConflict = AfterConflict::Redone,
         .details = "Each value is checked as the material editor checks it, in the order "
                    "given; nothing is saved unless all are accepted."},
        {.name = "set",
         .usage = "GUID PROP=VALUE ...",
         .summary = "change property values of a user material",
         .run = RunSet,
         .afterConflict = AfterConflict::Redone,
         .details = "A property is named as its type names it or as show captions it, unit "
                    "included. System materials cannot be changed."},
        {.name = "delete",
         .usage = "GUID",
         .summary = "delete a user material",
         .run = RunDelete,
         .afterConflict = AfterConflict::Redone,
         .details = "Also removes the records of that GUID that the store left out as "
                    "damaged (each command names them in a warning on standard error)."},
        {.name = "find",
         .usage = "TEXT",
         .summary = "the materials whose name or abbreviation contains TEXT (any letter "
                    "case): the type name, then the material as list prints it",
         .run = RunFind,
         .access = Access::Reads,
         .json =
             "[{\"type\": \"风管管材\", \"kind\": \"sys\", \"id\": 1, \"guid\": \"...\", \"name\": "
             "\"镀锌钢板\", \"fire\": false}, ...]"},
        {.name = "copy",
         .usage = "GUID [PROP=VALUE ...]",
         .summary = "add a user material with every value of another one, under a fresh "
                    "name; print its GUID",
         .run = RunCopy,
         .afterConflict = AfterConflict::Redone,
         .details = "The original may be a system material; the values given are checked as "
                    "for new."},
        {.name = "move",
         .usage = "GUID up|down|first|last",
         .summary = "move a user material within its type's user materials",
         .run = RunMove,
         .afterConflict = AfterConflict::Redone},
        {.name = "history",
         .usage = "[GUID] [--since TIME] [--limit N] | --prune-before DATE",
         .summary = "the store's history, oldest first: revision, time (UTC), who, action and "
                    "what changed",
         .run = RunHistory,
         .access = Access::Reads,
         .json = "[{\"revision\": 7, \"time\": \"2027-01-03T06:24:47Z\", \"who\": "
                 "\"anna@ws12\", \"action\": \"set\", \"guid\": \"...\", \"changes\": "
                 "[{\"property\": \"密度\", \"old\": \"7000\", \"new\": \"7100\"}, ...]}, ...]",
         .details = "One line an entry: REVISION, TIME, WHO, ACTION (new, set, delete, move, "
                    "import, load, restore or prune), WHAT as 密度: 7000 → 7100; 缩写: GI → SJ. "
                    "With a GUID that material's entries only; --since TIME the entries from "
                    "then on (a date, or a time in UTC); --limit N the newest N. WHO is the "
                    "login and host (user@host) on a file, the role on a server. "
                    "--prune-before DATE removes the entries before that day, records the "
                    "pruning and prints how many went (on a server the librarian only)."},
        {.name = "restore",
         .usage = "GUID REVISION",
         .summary = "put a user material back as it was right after a revision of its history",
         .run = RunRestore,
         .details = "A deleted material comes back with its GUID where it was, last in its "
                    "type when that place is gone; a name another material took meanwhile "
                    "becomes the copy name. Refused for system materials and for a revision "
                    "whose entries do not name the material. The restore is saved, and "
                    "recorded, as any change."},
        {.name = "dump",
         .usage = "[--history]",
         .summary = "print the whole store as a store document",
         .run = RunDump,
         .access = Access::Reads,
         .progress = true,
         .details = "The document is JSON; kesmaterial load takes it back. With --history it "
                    "carries the store's history too, which load then takes along."},
        // A load replaces the whole store, over what it read, and is never redone on top of
        // another program's save.
        {.name = "load",
         .usage = "[--no-check] FILE",
         .summary = "replace the whole store with a document (- reads standard input), "
                    "after checking the catalogue it gives as the editor would (--no-check: "
                    "load it as it is)",
         .run = RunLoad,
         .progress = true,
         .details = "A document that repeats an object id or GUID, or gives a catalogue "
                    "that no editor would let exist, is refused and nothing changes."},
        {.name = "export",
         .usage = "[--csv] [--type NAME]... [FILE|-]",
         .summary = "write user materials to a materials file (--csv: one type for "
                    "spreadsheets)",
         .run = RunExport,
         .access = Access::Reads,
         .progress = true,
         .details = "Without FILE, or with -, the file goes to standard output."},
        {.name = "import",
         .usage = "[--csv] [--type NAME]... FILE|- [--dry-run] [--on-conflict "
                  "fail|skip|replace|rename]",
         .summary = "merge a materials file (or CSV of one type) into the user materials by "
                    "GUID and print a summary",
         .run = RunImport,
         .afterConflict = AfterConflict::Redone,
         .json =
             "{\"steps\": [{\"action\": \"add\", \"type\": \"...\", \"name\": \"...\", \"guid\": "
             "\"...\", \"new_name\": \"...\", \"changes\": [{\"caption\": \"...\", \"old\": \"\", "
             "\"new\": \"...\"}]}, ...], \"summary\": {\"added\": 1, \"replaced\": 0, "
             "\"renamed\": 0, \"unchanged\": 0, \"skipped\": 0}, \"encoding\": \"UTF-8\"}",
         .progress = true,
         .details = "--type takes only those types of a materials file; --csv reads the CSV "
                    "of the one --type given. --dry-run changes nothing: it lists every "
                    "material it would add, rename, replace or skip, each value that would "
                    "change after it as CAPTION, OLD → NEW, then the summary; with --json "
                    "(which goes with --dry-run only) the same as one document, a replace "
                    "naming its target_guid. --on-conflict settles a material whose GUID or "
                    "name another one has: fail (the default) imports nothing."},
#ifdef KES_WITH_MANAGE
        {.name = "manage",
         .usage = "[--view] [--type NAME] [--guid GUID]",
         .summary = "the material library dialog (--view: browse and choose); the default "
                    "command",
         .run = RunManage,
         .details = "The dialog needs an X display. It prints OK or Cancel when it closes; "
                    "with --type or --guid, after OK the chosen GUID and the names before "
                    "and after each edit."},
#endif
        // The words the completion script offers: commands, options COMMAND, types, kinds,
        // guids COMMAND (GUID and name), properties TYPE|GUID.
        {.name = "__complete",
         .usage = "WHAT [ARGUMENT]",
         .summary = "words for the shell's completion",
         .run = RunComplete,
         .access = Access::Reads,
         .hidden = true},
    };
    return commands;
}

// Finds the entry whose name equals the text exactly, letter case included, by walking the table
// from the start. Unknown and empty names give nullptr, which the caller has to test before using
// the result. Hidden entries are found too: __complete has hidden set, yet it is looked up like
// the rest. manage is found only in a build with KES_WITH_MANAGE defined, since its entry exists
// only there.
const Command* FindCommand(std::string_view name) {
    for (const Command& command : Commands()) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

// Puts the command line together from the entry: the name, the arguments, then [--json] if the
// entry has a json sample and [--quiet] if it has progress set. list gives "list TYPE [--json]",
// dump gives "dump [--history] [--quiet]", import gets both, and init, with none of these, is just
// "init". The two switches are not written in the table's usage texts; an entry that named one
// itself would show it twice.
std::string CommandUsage(const Command& command) {
    std::string usage = command.name;
    if (*command.usage != '\0') usage += std::string(" ") + command.usage;
    if (command.json != nullptr) usage += " [--json]";
    if (command.progress) usage += " [--quiet]";
    return usage;
}

// Prints the help of one command in a fixed order: usage line, blank line, summary, details, then
// the --json and --quiet notes where the entry has them. The summary gets its full stop here, so
// the table's summaries end without one, while details carry their own. --store is written here
// and not in CommandUsage, so CommandOptions does not list it.
void PrintCommandHelp(std::ostream& out, const Command& command) {
    out << "usage: kesmaterial [--store PATH] " << CommandUsage(command) << "\n\n"
        << command.summary << ".\n";
    if (*command.details != '\0') out << command.details << '\n';
    // The json text serves twice: its presence says that the command takes --json, and its content
    // is shown here as a sample of the document.
    if (command.json != nullptr) out << "--json: one JSON document, " << command.json << "\n";
    if (command.progress) {
        out << "--quiet: no progress line on a terminal (shown when the work takes more than a "
               "second).\n";
    }
}

// Collects the options from the usage line, so the list cannot drift from what the help shows. For
// history the line is "history [GUID] [--since TIME] [--limit N] | --prune-before DATE [--json]",
// which gives --since, --limit, --prune-before and --json, in that order. Words after an option,
// such as TIME or DATE, are not returned, nor is a single dash like the one in export's FILE|-.
// Options mentioned only in the summary or details are not seen.
std::vector<std::string> CommandOptions(const Command& command) {
    const std::string usage = CommandUsage(command);
    std::vector<std::string> options;
    for (std::size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at)) {
        std::size_t end = at + 2;
        // A hyphen counts as part of the option, which keeps --dry-run and --on-conflict whole; a
        // space, a bracket or a bar ends it. The cast is needed because isalnum is undefined for a
        // negative char other than EOF.
        while (end < usage.size() &&
               (std::isalnum(static_cast<unsigned char>(usage[end])) || usage[end] == '-')) {
            ++end;
        }
        std::string option = usage.substr(at, end - at);
        // A bare "--" is two characters long and names no option, so it is dropped, as is a repeat
        // of an option already listed; the list keeps the order of first appearance.
        if (option.size() > 2 && std::find(options.begin(), options.end(), option) == options.end())
            options.push_back(std::move(option));
        // The next search starts after this option; from the old position it would find the same
        // "--" again and never end.
        at = end;
    }
    return options;
}

}  // namespace kesmaterial
