#pragma once
// What a command of kesmaterial works with: its arguments, its row of the command table, the
// store, its output and its error lines.

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "StoreLocation.h"
#include "StoreSession.h"

namespace kesmaterial {

struct Command;
class ProgressLine;

// What the tries of one run share when a change is redone after another program's save.
struct EarlierTries {
    // What each material was when the first try read it: GUID -> its values.
    std::unordered_map<std::string, std::string> materials;
    // What the first try printed (the GUID of a new material or a copy, the summary of an
    // import), which its redoing keeps.
    std::string printed;
};

class CommandContext {
public:
    // A command that only reads never makes a store file where none is, and ends quietly
    // when the reader of its output went away.
    CommandContext(const Command& command, std::vector<std::string> arguments,
                   StoreLocation location, std::ostream& out, std::ostream& err);
    ~CommandContext();
    CommandContext(const CommandContext&) = delete;
    CommandContext& operator=(const CommandContext&) = delete;

    const Command& Row() const { return m_command; }
    const std::vector<std::string>& Arguments() const { return m_arguments; }
    std::ostream& Out() { return m_out; }
    // Prints one error line ("kesmaterial: ...") and gives back the exit status.
    int Fail(int exitCode, std::string_view message);
    // The command's usage line from its row as an error, exit status 1; `problem`, when
    // given, says first what is wrong.
    int UsageError(std::string_view problem = {});

    // --json was given (to a command whose row takes it).
    bool Json() const { return m_bJson; }
    void SetJson(bool json) { m_bJson = json; }
    // Long work may show a progress line on a terminal (the row allows it, no --quiet).
    void AllowProgress(bool allow) { m_bProgressAllowed = allow; }
    // Names the step of long work that starts now; the line shows once the work has taken a
    // second, and only on a terminal. Nothing when progress is not allowed.
    void Progress(std::string_view step);
    // Takes the progress line away, before the command prints to the same terminal.
    void EndProgress();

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
    // materials.
    void ShareEarlierTries(EarlierTries& tries) { m_pTries = &tries; }
    EarlierTries& Tries() { return m_pTries != nullptr ? *m_pTries : m_ownTries; }
    void NoteSaveConflict() { m_bSaveConflict = true; }
    // Notes a conflict for a store call that failed with `status` when it is one to redo: a
    // conflict, or a file held past SQLite's short wait. A server's lock wait that ran out
    // already waited as long as the office allows, and is not waited out again.
    void NoteRefusal(KES::ErrorStatus status);
    bool SaveConflicted() const { return m_bSaveConflict; }

private:
    const Command& m_command;
    std::vector<std::string> m_arguments;
    StoreLocation m_location;
    std::ostream& m_out;
    std::ostream& m_err;
    StoreSession m_session;
    EarlierTries* m_pTries = nullptr;
    EarlierTries m_ownTries;
    bool m_bSaveConflict = false;
    bool m_bJson = false;
    bool m_bProgressAllowed = false;
    std::unique_ptr<ProgressLine> m_pProgress;
};

}  // namespace kesmaterial
