#pragma once

namespace kesmaterial {

// What kesmaterial's exit status means to a script.
enum ExitCode : int {
    kExitOk = 0,
    kExitUsage = 1,     // the command line is wrong
    kExitRejected = 2,  // input that the catalogue refuses
    kExitStore = 3,     // the store cannot be opened, read or saved
};

// Each status the program ends with, as the man page explains it.
struct ExitStatusMeaning {
    int code;
    const char* meaning;
};

inline constexpr ExitStatusMeaning kExitStatuses[] = {
    {kExitOk, "Done."},
    {kExitUsage,
     "Usage error: an unknown command or option, an option given twice, --store after the "
     "command, --json or --quiet to a command that takes none, a wrong number of arguments, "
     "an argument that is not PROP=VALUE, a server address that cannot be read."},
    {kExitRejected,
     "Input the catalogue refuses: a value that fails a check, an unknown type, GUID or "
     "property, a system material, an argument that is not valid UTF-8, a document that load "
     "refuses, a materials file that import refuses."},
    {kExitStore,
     "The store cannot be opened, read, saved or written to standard output, or holds no "
     "catalogue; for manage, also no X display."},
    // Not a status the program returns: the signal that ends it, as a shell reports it.
    {128 + 13,
     "Killed by SIGPIPE (as the shell reports it): a reading command whose reader closed the "
     "pipe ends without a message, as the standard tools do."},
};

}  // namespace kesmaterial
