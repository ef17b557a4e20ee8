/*
 * Replaces the store's content with a document from a file or standard input. RunLoad opens the
 * input, opens the store, loads the document into the shared manager, checks the result unless
 * told not to, and saves last. A failure at any earlier step returns before the save.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Command.h"
#include "DocumentInput.h"
#include "ExchangeFiles.h"
#include "ExitCode.h"
#include "LoadCheck.h"
#include "RecordOutput.h"
#include "kesdpm/CKesDPMManager.h"

namespace kesmaterial {
namespace {}  // namespace

int RunLoad(CommandContext& context) {
    bool bCheck = true;
    std::vector<std::string> files;
    for (const std::string& argument : context.Arguments()) {
        // A cleared bCheck doubles as the sign that the option was already given. Any other
        // argument counts as a file name, so a misspelt option beside a file makes two names and
        // ends in the usage error below.
        if (argument == "--no-check" && !bCheck)
            return context.UsageError("--no-check given twice");
        if (argument == "--no-check")
            bCheck = false;
        else
            files.push_back(argument);
    }
    if (files.size() != 1) return context.UsageError();
    const std::string& name = files[0];
    DocumentInput document;
    std::string error;
    // The input is opened (or read) before the store is touched, so that a missing file
    // changes nothing.
    context.Progress("reading " + SourceName(name));
    if (!document.Open(name, error)) return context.Fail(kExitRejected, error);
    if (const int status = context.OpenStore(); status != kExitOk) return status;

    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    // How messages name the input: "-" stands for standard input, and any other name is quoted.
    const std::string source = name == "-" ? "standard input" : "'" + FieldText(name) + "'";
    // The document replaces the store's content in memory only; the file changes with the
    // save, after the checks.
    const auto duplicates =
        bCheck ? CKesDPMManager::DuplicateKeys::Refused : CKesDPMManager::DuplicateKeys::LastWins;
    context.Progress("reading the document");
    // A descriptor of zero or more is loaded as a file; a negative one means the input is held as
    // text.
    const KES::ErrorStatus loaded = document.File() >= 0
                                        ? store.LoadDocumentFile(document.File(), duplicates)
                                        : store.LoadDocument(document.Text(), duplicates);
    if (loaded != KES::eOk) {
        return context.Fail(kExitRejected, "cannot load " + source + ": " + store.GetLastError());
    }
    if (bCheck) {
        context.Progress("checking the catalogue");
        // Takes no argument, since it looks at what the manager holds now, so it has to run after
        // the load and before the save.
        const std::vector<std::string> problems = CheckLoadedCatalogue();
        if (!problems.empty()) {
            // Each problem is reported separately and the closing message counts them, such as "2
            // problems". The status returned is that of the closing message.
            for (const std::string& problem : problems) {
                context.Fail(kExitRejected, "cannot load " + source + ": " + problem);
            }
            return context.Fail(kExitRejected,
                                source + ": " + std::to_string(problems.size()) +
                                    (problems.size() == 1 ? " problem" : " problems") +
                                    ", nothing loaded (load --no-check loads it as it is)");
        }
    }
    context.Progress("saving the store");
    // With --no-check, a document that loaded comes straight here.
    if (store.SaveWork() != KES::eOk) return context.Fail(kExitStore, store.GetLastError());
    return kExitOk;
}

}  // namespace kesmaterial
