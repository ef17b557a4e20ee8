// A save killed with SIGKILL at a random moment: afterwards the store opens, SQLite finds it
// sound, and it holds exactly what it held before the save or exactly what the save wrote.
//
// Each scenario is first run to its end a few times (all workers at once, as the trials
// run) to learn how long it runs and how long its writes last (a rollback journal is
// there). Half of the kills are spread over the whole run; half wait for the first journal
// and come at a random moment of the writes, where a fault would show, however much the
// machine's load shifts the start of the writes. KES_CRASH_TRIALS and KES_CRASH_SEED change the
// number of kills and repeat a run.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "ReliabilityFixture.h"

namespace reliability {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

#ifdef KES_RELIABILITY_SANITIZED
constexpr int kLoadMaterials = 20000;
constexpr int kEditMaterials = 5000;
constexpr int kDefaultTrials = 12;
#else
constexpr int kLoadMaterials = 100000;
constexpr int kEditMaterials = 20000;
constexpr int kDefaultTrials = 60;
#endif

int Trials() {
    const char* text = std::getenv("KES_CRASH_TRIALS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : kDefaultTrials;
}

unsigned Seed() {
    const char* text = std::getenv("KES_CRASH_SEED");
    return text != nullptr ? static_cast<unsigned>(std::strtoul(text, nullptr, 10))
                           : std::random_device{}();
}

int Workers() { return std::thread::hardware_concurrency() >= 8 ? 4 : 2; }

enum class Outcome { Before, After, Mixed, NotOpened };

const char* Name(Outcome outcome) {
    switch (outcome) {
        case Outcome::Before:
            return "before";
        case Outcome::After:
            return "after";
        case Outcome::Mixed:
            return "MIXED";
        case Outcome::NotOpened:
            return "NOT OPENED";
    }
    return "?";
}

// A rollback journal that SQLite will play back: it carries its magic number. Until its
// first sync a journal's header is zero, and such a journal is ignored (and reused by the
// next write), so it tells nothing.
bool IsHotJournal(const std::filesystem::path& journal) {
    std::ifstream in(journal, std::ios::binary);
    char header[8] = {};
    return in.read(header, sizeof header) && std::string(header, 8) != std::string(8, '\0');
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Any journal in the store's folder: a new store is written under a name of its own.
bool AnyJournal(const std::filesystem::path& folder, bool hotOnly) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (EndsWith(name, "-journal") && (!hotOnly || IsHotJournal(entry.path()))) return true;
    }
    return false;
}

// A new store not yet in its place: anything in the folder but the store and its journal.
bool UnpublishedStore(const std::filesystem::path& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name != "store.db" && !EndsWith(name, "-journal")) return true;
    }
    return false;
}

// The save is writing: a journal is there, or a new store is being written under its own
// name (a new store's journal can come and go between two looks).
bool Writing(bool newStore, const std::filesystem::path& folder) {
    return AnyJournal(folder, false) || (newStore && UnpublishedStore(folder));
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Trial {
    double killAt = 0;        // seconds after the start, or after the first journal
    bool onTheWrite = false;  // killAt counts from the first journal
    bool endedFirst = false;  // the program had finished before the kill
    bool midWrite = false;    // killed inside a write transaction (a journal is left),
                              // or before a new store was in its place
    bool committing = false;  // the journal was complete: the store file itself was being written
    Outcome outcome = Outcome::NotOpened;
    std::string integrity = "ok";
    std::string openError;
    bool hotJournalAfterOpen = false;
};

struct Timing {
    std::optional<double> writeStart;  // the writing was first seen
    double writeEnd = 0;               // and last seen
    double end = 0;
};

struct Scenario {
    const char* name;
    std::optional<std::filesystem::path> pristine;  // the store before; none: no file yet
    std::function<ChildOptions(const std::filesystem::path& store)> start;
};

class CrashDuringSaveTest : public ReliabilityTest {
protected:
    void Run(const Scenario& scenario);

private:
    std::filesystem::path Fresh(const Scenario& scenario, const std::string& name);
    Timing RunToEndTimed(const Scenario& scenario, const std::filesystem::path& store);
    Trial RunTrial(const Scenario& scenario, const std::filesystem::path& store, Trial trial,
                   const std::string& before, const std::string& after);
};

std::filesystem::path CrashDuringSaveTest::Fresh(const Scenario& scenario,
                                                 const std::string& name) {
    const auto folder = Temp(name);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    const auto store = folder / "store.db";
    if (scenario.pristine) std::filesystem::copy_file(*scenario.pristine, store);
    return store;
}

Timing CrashDuringSaveTest::RunToEndTimed(const Scenario& scenario,
                                          const std::filesystem::path& store) {
    Timing timing;
    const auto begin = Clock::now();
    Child child(scenario.start(store));
    while (!child.Ended()) {
        if (Writing(!scenario.pristine, store.parent_path())) {
            const double now = Seconds(Clock::now() - begin).count();
            if (!timing.writeStart) timing.writeStart = now;
            timing.writeEnd = now;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    timing.end = Seconds(Clock::now() - begin).count();
    EXPECT_EQ(child.Wait().exitCode, 0) << "the save itself failed";
    return timing;
}

Trial CrashDuringSaveTest::RunTrial(const Scenario& scenario, const std::filesystem::path& store,
                                    Trial trial, const std::string& before,
                                    const std::string& after) {
    {
        Child child(scenario.start(store));
        while (trial.onTheWrite && !Writing(!scenario.pristine, store.parent_path()) &&
               !child.Ended()) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        std::this_thread::sleep_for(Seconds(trial.killAt));
        trial.endedFirst = child.Ended();
        child.Kill(SIGKILL);
        child.Wait();
    }
    trial.midWrite = Writing(!scenario.pristine, store.parent_path());
    trial.committing = AnyJournal(store.parent_path(), true);

    // The store as the program finds it next. Where there was no store before, no file is
    // that state (a dump would make a new one).
    if (!scenario.pristine && !std::filesystem::exists(store)) {
        trial.outcome = Outcome::Before;
        return trial;
    }
    const RunResult dump = Kesmaterial(store, {"dump"});
    if (dump.exitCode != 0) {
        trial.outcome = Outcome::NotOpened;
        trial.openError = dump.err;
    } else {
        trial.outcome = dump.out == before  ? Outcome::Before
                        : dump.out == after ? Outcome::After
                                            : Outcome::Mixed;
    }
    // That open rolled back whatever the killed save left.
    trial.hotJournalAfterOpen = IsHotJournal(store.string() + "-journal");
    trial.integrity = IntegrityCheck(store);
    return trial;
}

void CrashDuringSaveTest::Run(const Scenario& scenario) {
    const std::string before = scenario.pristine ? Dump(*scenario.pristine) : "";
    ASSERT_TRUE(!scenario.pristine || !before.empty());

    // The timing under the load of the trials: every worker at once, twice; the medians.
    const int workers = Workers();
    std::vector<Timing> timings(static_cast<std::size_t>(workers) * 2);
    std::vector<std::filesystem::path> finished(timings.size());
    for (std::size_t round = 0; round < 2; ++round) {
        std::vector<std::thread> threads;
        for (std::size_t w = 0; w < static_cast<std::size_t>(workers); ++w) {
            const std::size_t i = round * static_cast<std::size_t>(workers) + w;
            finished[i] = Fresh(scenario, "calibrate" + std::to_string(i));
            threads.emplace_back([&, i] { timings[i] = RunToEndTimed(scenario, finished[i]); });
        }
        for (std::thread& t : threads) t.join();
    }
    ASSERT_FALSE(HasFailure());
    const std::string after = Dump(finished[0]);
    ASSERT_NE(after, before) << "the save changed nothing";
    std::vector<double> ends, writeStarts, writeEnds;
    for (const Timing& t : timings) {
        ends.push_back(t.end);
        // A write shorter than the time between two looks can pass unseen in one run; the
        // runs that saw it time it, and the kills inside it below prove the point.
        if (!t.writeStart) continue;
        writeStarts.push_back(*t.writeStart);
        writeEnds.push_back(t.writeEnd);
    }
    ASSERT_FALSE(writeStarts.empty()) << "no write transaction was seen in any run";
    std::vector<double> writeTimes;
    for (std::size_t i = 0; i < writeStarts.size(); ++i)
        writeTimes.push_back(writeEnds[i] - writeStarts[i]);
    const double end = Median(ends);
    const double writeStart = Median(writeStarts);
    const double writeTime = std::max(Median(writeTimes), 0.001);

    const int trials = Trials();
    const unsigned seed = Seed();
    std::mt19937 random(seed);
    std::vector<Trial> planned(static_cast<std::size_t>(trials));
    for (std::size_t i = 0; i < planned.size(); ++i) {
        std::uniform_real_distribution<double> anywhere(0.0, end * 1.05);
        std::uniform_real_distribution<double> onTheWrite(0.0, writeTime * 1.1);
        planned[i].onTheWrite = i % 2 == 1;
        planned[i].killAt = planned[i].onTheWrite ? onTheWrite(random) : anywhere(random);
    }

    std::vector<Trial> results(planned.size());
    std::mutex next;
    std::size_t taken = 0;
    {
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                while (true) {
                    std::size_t i = 0;
                    {
                        std::lock_guard<std::mutex> lock(next);
                        if (taken == results.size()) return;
                        i = taken++;
                    }
                    const auto store = Fresh(scenario, "trial" + std::to_string(w));
                    results[i] = RunTrial(scenario, store, planned[i], before, after);
                }
            });
        }
        for (std::thread& t : threads) t.join();
    }

    int counts[4] = {};
    int midWrite = 0;
    int committing = 0;
    int endedFirst = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Trial& t = results[i];
        ++counts[static_cast<int>(t.outcome)];
        midWrite += t.midWrite ? 1 : 0;
        committing += t.committing ? 1 : 0;
        endedFirst += t.endedFirst ? 1 : 0;
        EXPECT_TRUE(t.outcome == Outcome::Before || t.outcome == Outcome::After)
            << "trial " << i << " killed at " << t.killAt << " s"
            << (t.onTheWrite ? " into the write" : "") << " (inside the write: " << t.midWrite
            << "): " << Name(t.outcome) << " " << t.openError;
        EXPECT_EQ(t.integrity, "ok") << "trial " << i << " killed at " << t.killAt << " s";
        EXPECT_FALSE(t.hotJournalAfterOpen)
            << "trial " << i << ": the store was read, and a journal to roll back is still there";
    }
    std::printf(
        "[ figures  ] %s: %d kills (seed %u), run %.3f s, writes from %.3f s for %.3f s; "
        "%d inside the write (%d while the store file itself was written), %d after the "
        "program ended; found: %d before, %d after, %d mixed, %d not opened\n",
        scenario.name, trials, seed, end, writeStart, writeTime, midWrite, committing, endedFirst,
        counts[0], counts[1], counts[2], counts[3]);
    RecordProperty("kills", trials);
    RecordProperty("killsInsideTheWrite", midWrite);
    RecordProperty("killsWhileTheFileWasWritten", committing);
    // Kills that all missed the write would prove nothing.
    EXPECT_GT(midWrite, 0) << "no kill landed inside the write transaction";
}

TEST_F(CrashDuringSaveTest, ALoadOfAHundredThousandMaterialsKilledAnywhereLeavesBeforeOrAfter) {
    const auto document = Temp("large.json");
    WriteBytes(document, CatalogueWithUserMaterials(kLoadMaterials));
    Run({"load", MakeStore("pristine.db"), [&](const std::filesystem::path& store) {
             return KesmaterialOptions(store, {"load", document.string()});
         }});
}

TEST_F(CrashDuringSaveTest, ASaveOfManyEditedMaterialsKilledAnywhereLeavesBeforeOrAfter) {
    // Column 11 holds the name of the standard catalogue's first type.
    Run({"edit", MakeStore("pristine.db", kEditMaterials), [&](const std::filesystem::path& store) {
             return WriterOptions({"edit", store.string(), "1", "11", "改名"});
         }});
}

// init makes the store with the standard catalogue: killed, it leaves no store or the whole
// catalogue, never a file that the next run refuses.
TEST_F(CrashDuringSaveTest, MakingANewStoreKilledAnywhereLeavesNoStoreOrTheWholeCatalogue) {
    Run({"create", std::nullopt,
         [&](const std::filesystem::path& store) { return KesmaterialOptions(store, {"init"}); }});
}

}  // namespace
}  // namespace reliability
