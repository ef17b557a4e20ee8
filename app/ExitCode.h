#pragma once

namespace kesmaterial {

// What kesmaterial's exit status means to a script.
enum ExitCode : int {
    kExitOk = 0,
    kExitUsage = 1,     // the command line is wrong
    kExitRejected = 2,  // input that the catalogue refuses
    kExitStore = 3,     // the store cannot be opened, read or saved
};

}  // namespace kesmaterial
