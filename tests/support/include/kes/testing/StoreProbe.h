#pragma once
// The tests' hold on the open store's persistence: what the store asks its backend to read
// and write, and failures of either, without a line of test code in the store itself. The
// probe wraps the backend of the store open at Attach; call it again after every Open,
// Create or OpenInMemory.

#include <string>

#include "kesdpm/KesTypes.h"

namespace kes::testing {

// What one write was asked to write: rows inserted, updated or deleted (all tables), the
// serial records among them, and the definitions whose record list was written.
struct WriteCounts {
    int rows = 0;
    int records = 0;
    int definitions = 0;
};

class StoreProbe {
public:
    // Wraps the backend of the store open now; false when no store is open.
    static bool Attach();
    // The next `times` writes (times < 0: every one until Reset) fail with `status` and write
    // nothing, as a locked or full disk would; `after` writes succeed first.
    static void FailWrites(KES::ErrorStatus status, int times = 1, int after = 0);
    // The same for reading the whole store (what Reload does).
    static void FailReads(KES::ErrorStatus status, int times = 1);
    // Writes asked of the backend since Reset (failed ones too), and those that succeeded.
    static int WritesAsked();
    static int WritesDone();
    // What the last write asked for (zeros before any).
    static WriteCounts LastWrite();
    // Whether writes carry the change set's history entries (true until Reset): the
    // benchmark's save without history, to weigh what the history costs.
    static void WriteHistory(bool write);
    // Forgets failures and counts; the probe stays attached.
    static void Reset();
};

// Runs `body` in a forked copy of this process, as another program on the same store file
// would (the copy closes the store it inherited first). The child's exit status: body's
// result, or 99 when it threw.
int RunAsOtherProgram(int (*body)(const std::string& path), const std::string& path);

}  // namespace kes::testing
