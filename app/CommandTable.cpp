#include "Command.h"

#include <ostream>

#include "ExitCode.h"
#include "RecordOutput.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesdpm/StoreLocation.h"

namespace kesmaterial {

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"init", "", "make a store with the standard catalogue where none is yet", RunInit},
        {"types", "", "the material types: id, name, system and user material counts", RunTypes,
         true},
        {"list", "TYPE",
         "the materials of a type, system then user: sys/user, material id (the record's "
         "product), GUID, name, fire flag",
         RunList, true},
        {"show", "GUID", "one material's property values, captioned as the editor shows them",
         RunShow, true},
        {"names", "KIND [--water]",
         "display names of a kind (管材, 保温层, 防火包覆) for an air-duct setting, or a "
         "water-pipe one with --water",
         RunNames, true},
        {"density", "NAME", "density of the air-duct material of that display name", RunDensity,
         true},
        {"short", "NAME", "short name of the air-duct material of that display name", RunShort,
         true},
        {"new", "TYPE [PROP=VALUE ...]", "add a user material and print its GUID", RunNew},
        {"set", "GUID PROP=VALUE ...", "change property values of a user material", RunSet},
        {"delete", "GUID", "delete a user material", RunDelete},
        {"find", "TEXT",
         "the materials whose name or abbreviation contains TEXT (any letter case): the type "
         "name, then the material as list prints it",
         RunFind, true},
        {"copy", "GUID [PROP=VALUE ...]",
         "add a user material with every value of another one, under a fresh name; print its GUID",
         RunCopy},
        {"move", "GUID up|down|first|last", "move a user material within its type's user materials",
         RunMove},
        {"dump", "", "print the whole store as a store document", RunDump, true},
        {"load", "[--no-check] FILE",
         "replace the whole store with a document (- reads standard input), after checking the "
         "catalogue it gives as the editor would (--no-check: load it as it is)",
         RunLoad},
        {"export", "[--csv] [--type NAME]... [FILE|-]",
         "write user materials to a materials file (--csv: one type for spreadsheets)", RunExport,
         true},
        {"import",
         "[--csv] [--type NAME]... FILE|- [--dry-run] [--on-conflict fail|skip|replace|rename]",
         "merge a materials file (or CSV of one type) into the user materials by GUID (--type: "
         "only those types of a materials file; --dry-run: list what it would do, change "
         "nothing)",
         RunImport},
#ifdef KES_WITH_MANAGE
        {"manage", "[--view] [--type NAME] [--guid GUID]",
         "the material library dialog (--view: browse and choose); the default command", RunManage},
#endif
    };
    return commands;
}

const Command* FindCommand(std::string_view name) {
    for (const Command& command : Commands()) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

void PrintCommandHelp(std::ostream& out, const Command& command) {
    out << "usage: kesmaterial [--store PATH] " << command.name;
    if (*command.usage != '\0') out << ' ' << command.usage;
    out << "\n\n" << command.summary << ".\n";
}

int CommandContext::Fail(int exitCode, std::string_view message) {
    // The store's messages never hold its address's password; this is the last check of it.
    m_err << "kesmaterial: " << kesdpm::WithoutPasswords(std::string(message), m_location.path)
          << '\n';
    m_err.flush();
    return exitCode;
}

int CommandContext::UsageError(std::string_view usage, std::string_view problem) {
    std::string message = problem.empty() ? std::string() : std::string(problem) + "; ";
    return Fail(kExitUsage, message + "usage: kesmaterial [--store PATH] " + std::string(usage));
}

int CommandContext::FlushOutput() {
    std::string error;
    if (kesmaterial::FlushOutput(m_out, error)) return kExitOk;
    if (m_bReads && OutputReaderGone()) {
        // Nothing was changed, but a default store this run made goes again, as after any
        // other failure.
        m_session.DiscardCreated();
        EndOnClosedPipe();
    }
    return Fail(kExitStore, error);
}

void CommandContext::NoteRefusal(KES::ErrorStatus status) {
    if (status == KES::eConflict ||
        (status == KES::eBusy && !kesdpm::IsServerStore(m_location.path))) {
        NoteSaveConflict();
    }
}

int CommandContext::OpenStore() {
    std::string error;
    const bool makeMissing = !m_bReads || m_location.isUserDefault;
    if (!m_session.Open(m_location, error, makeMissing)) {
        // Another program's save held the file past the wait: nothing was read, so a change
        // may simply start again.
        if (CKesDPMManager::GetKesDPMManager()->GetLastStatus() == KES::eBusy)
            NoteRefusal(KES::eBusy);
        return Fail(kExitStore, error);
    }
    // The rest of the store serves; the librarian learns what is missing and how to remove it.
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    for (const CKesDPMDamagedRecord& damaged : store.GetDamagedRecords()) {
        m_err << "kesmaterial: warning: store '" << kesdpm::ShownLocation(store.GetPath())
              << "': " << FieldText(damaged.Describe())
              << " (kesmaterial delete GUID removes it)\n";
    }
    m_err.flush();
    return kExitOk;
}

}  // namespace kesmaterial
