#pragma once
// Running a built program as another program of the user's would run beside the test: its
// output and errors caught, its exit status waited for.

#include <filesystem>
#include <string>
#include <vector>

namespace kes::testing {

struct ProgramRun {
    int exitCode = -1;  // -1: it did not start, or did not end by exiting
    std::string out;
    std::string err;
};

// Runs args[0] (a path) with the other arguments and waits for it; what it writes goes
// through files in `dir`.
ProgramRun RunProgram(std::vector<std::string> args, const std::filesystem::path& dir);

}  // namespace kes::testing
