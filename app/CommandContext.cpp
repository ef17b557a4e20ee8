#include "CommandContext.h"

#include <unistd.h>

#include <ostream>

#include "Command.h"
#include "ExitCode.h"
#include "ProgressLine.h"
#include "RecordOutput.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesdpm/StoreLocation.h"

namespace kesmaterial {

CommandContext::CommandContext(const Command& command, std::vector<std::string> arguments,
                               StoreLocation location, std::ostream& out, std::ostream& err)
    : m_command(command),
      m_arguments(std::move(arguments)),
      m_location(std::move(location)),
      m_out(out),
      m_err(err) {}

CommandContext::~CommandContext() = default;

int CommandContext::Fail(int exitCode, std::string_view message) {
    // The error line must not land in the middle of a progress line.
    EndProgress();
    // The store's messages never hold its address's password; this is the last check of it.
    m_err << "kesmaterial: " << kesdpm::WithoutPasswords(std::string(message), m_location.path)
          << '\n';
    m_err.flush();
    return exitCode;
}

int CommandContext::UsageError(std::string_view problem) {
    std::string message = problem.empty() ? std::string() : std::string(problem) + "; ";
    return Fail(kExitUsage,
                message + "usage: kesmaterial [--store PATH] " + CommandUsage(m_command));
}

void CommandContext::Progress(std::string_view step) {
    if (!m_bProgressAllowed) return;
    if (!m_pProgress) {
        m_pProgress = ProgressLine::OnTerminal(STDERR_FILENO, m_command.name);
        if (!m_pProgress) {
            m_bProgressAllowed = false;  // not a terminal: asked once
            return;
        }
    }
    m_pProgress->Step(step);
}

void CommandContext::EndProgress() { m_pProgress.reset(); }

int CommandContext::FlushOutput() {
    std::string error;
    if (kesmaterial::FlushOutput(m_out, error)) return kExitOk;
    if (m_command.access == Access::Reads && OutputReaderGone()) {
        // Nothing was changed, but a default store this run made goes again, as after any
        // other failure.
        m_session.DiscardCreated();
        EndProgress();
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
    const bool makeMissing = m_command.access == Access::Writes || m_location.isUserDefault;
    Progress("opening the store");
    if (!m_session.Open(m_location, error, makeMissing)) {
        // Another program's save held the file past the wait: nothing was read, so a change
        // may simply start again.
        if (CKesDPMManager::GetKesDPMManager()->GetLastStatus() == KES::eBusy)
            NoteRefusal(KES::eBusy);
        return Fail(kExitStore, error);
    }
    // The rest of the store serves; the librarian learns what is missing and how to remove it.
    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    const auto damagedRecords = store.GetDamagedRecords();
    if (!damagedRecords.empty()) EndProgress();
    for (const CKesDPMDamagedRecord& damaged : damagedRecords) {
        m_err << "kesmaterial: warning: store '" << kesdpm::ShownLocation(store.GetPath())
              << "': " << FieldText(damaged.Describe())
              << " (kesmaterial delete GUID removes it)\n";
    }
    m_err.flush();
    return kExitOk;
}

}  // namespace kesmaterial
