// A save killed with SIGKILL at a random moment: afterwards the store opens, SQLite finds it
// sound, and it holds exactly what it held before the save or exactly what the save wrote.
//
// Each scenario is first run to its end a few times to learn when its write transaction
// starts (the rollback journal appears) and when the program ends. Half of the kills are
// spread over the whole run, half over the write itself, where a fault would show.

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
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

int Workers() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores >= 8 ? 4 : 2;
}

enum class Outcome { Before, After, Mixed, NotOpened };

struct Trial {
    double killAt = 0;          // seconds after the start
    bool endedFirst = false;    // the program had finished before the kill
    bool journalLeft = false;   // killed inside the write transaction, after its first sync
    Outcome outcome = Outcome::NotOpened;
    std::string integrity;
    std::string openError;
    bool journalAfterOpen = false;
};

// A rollback journal that SQLite will play back: it carries its magic number. Until its
// first sync a journal's header is zero, and such a journal is ignored (and reused by the
// next write), so it tells nothing.
bool IsHotJournal(const std::filesystem::path& journal) {
    std::ifstream in(journal, std::ios::binary);
    char header[8] = {};
    return in.read(header, sizeof header) && std::string(header, 8) != std::string(8, '\0');
}

struct Timing {
    double writeStart = 0;  // the journal appeared
    double end = 0;
};

class CrashDuringSaveTest : public ReliabilityTest {
protected:
    // `start` runs the save on the store file it is given.
    using Start = std::function<ChildOptions(const std::filesystem::path& store)>;

    void RunScenario(const char* name, const std::filesystem::path& pristine, const Start& start);

private:
    std::filesystem::path Fresh(const std::filesystem::path& pristine, const std::string& name);
    Timing RunToEndTimed(const std::filesystem::path& store, const Start& start);
    Trial RunTrial(const std::filesystem::path& store, const Start& start, double killAt);
};

std::filesystem::path CrashDuringSaveTest::Fresh(const std::filesystem::path& pristine,
                                                 const std::string& name) {
    const auto folder = Temp(name);
    std::filesystem::create_directories(folder);
    const auto store = folder / "store.db";
    std::error_code ignored;
    std::filesystem::remove(folder / "store.db-journal", ignored);
    std::filesystem::copy_file(pristine, store, std::filesystem::copy_options::overwrite_existing);
    return store;
}

Timing CrashDuringSaveTest::RunToEndTimed(const std::filesystem::path& store, const Start& start) {
    const auto journal = std::filesystem::path(store.string() + "-journal");
    Timing timing;
    const auto begin = Clock::now();
    Child child(start(store));
    while (timing.writeStart == 0) {
        std::error_code ignored;
        if (std::filesystem::exists(journal, ignored)) {
            timing.writeStart = Seconds(Clock::now() - begin).count();
        }
        int status = 0;
        if (waitpid(child.Pid(), &status, WNOHANG) == child.Pid()) {
            ADD_FAILURE() << "the save ended without a write transaction being seen";
            return timing;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const ChildResult ended = child.Wait();
    timing.end = Seconds(Clock::now() - begin).count();
    EXPECT_EQ(ended.exitCode, 0) << "the save itself failed";
    return timing;
}

Trial CrashDuringSaveTest::RunTrial(const std::filesystem::path& store, const Start& start,
                                    double killAt) {
    Trial trial;
    trial.killAt = killAt;
    {
        Child child(start(store));
        std::this_thread::sleep_for(Seconds(killAt));
        int status = 0;
        trial.endedFirst = waitpid(child.Pid(), &status, WNOHANG) == child.Pid();
        if (!trial.endedFirst) {
            child.Kill(SIGKILL);
            child.Wait();
        }
    }
    trial.journalLeft = IsHotJournal(store.string() + "-journal");
    return trial;
}

const char* Name(Outcome outcome) {
    switch (outcome) {
        case Outcome::Before: return "before";
        case Outcome::After: return "after";
        case Outcome::Mixed: return "MIXED";
        case Outcome::NotOpened: return "NOT OPENED";
    }
    return "?";
}

void CrashDuringSaveTest::RunScenario(const char* name, const std::filesystem::path& pristine,
                                      const Start& start) {
    const std::string before = Dump(pristine);
    ASSERT_FALSE(before.empty());

    // Learn the timing under the same load as the trials: all workers at once.
    const int workers = Workers();
    std::vector<Timing> timings(static_cast<std::size_t>(workers));
    std::vector<std::filesystem::path> finished(timings.size());
    {
        std::vector<std::thread> threads;
        for (std::size_t w = 0; w < timings.size(); ++w) {
            finished[w] = Fresh(pristine, "calibrate" + std::to_string(w));
            threads.emplace_back([&, w] { timings[w] = RunToEndTimed(finished[w], start); });
        }
        for (std::thread& t : threads) t.join();
    }
    ASSERT_FALSE(HasFailure());
    const std::string after = Dump(finished[0]);
    ASSERT_NE(after, before) << "the save changed nothing";
    double writeStart = timings[0].writeStart;
    double end = timings[0].end;
    for (const Timing& t : timings) {
        writeStart = std::min(writeStart, t.writeStart);
        end = std::max(end, t.end);
    }

    const int trials = Trials();
    const unsigned seed = Seed();
    std::mt19937 random(seed);
    std::vector<double> killAt(static_cast<std::size_t>(trials));
    for (int i = 0; i < trials; ++i) {
        const bool onTheWrite = i % 2 == 1;
        std::uniform_real_distribution<double> when(onTheWrite ? writeStart * 0.95 : 0.0,
                                                    end * 1.05);
        killAt[static_cast<std::size_t>(i)] = when(random);
    }

    std::vector<Trial> results(killAt.size());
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
                    const auto store = Fresh(pristine, "trial" + std::to_string(w));
                    Trial trial = RunTrial(store, start, killAt[i]);
                    // The store as the program opens it next: this open rolls back what a
                    // killed save left.
                    const RunResult dump = Kesmaterial(store, {"dump"});
                    if (dump.exitCode != 0) {
                        trial.outcome = Outcome::NotOpened;
                        trial.openError = dump.err;
                    } else {
                        trial.outcome = dump.out == before  ? Outcome::Before
                                        : dump.out == after ? Outcome::After
                                                            : Outcome::Mixed;
                    }
                    trial.journalAfterOpen = IsHotJournal(store.string() + "-journal");
                    trial.integrity = IntegrityCheck(store);
                    results[i] = std::move(trial);
                }
            });
        }
        for (std::thread& t : threads) t.join();
    }

    int counts[4] = {};
    int midWrite = 0;
    int endedFirst = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Trial& t = results[i];
        ++counts[static_cast<int>(t.outcome)];
        midWrite += t.journalLeft ? 1 : 0;
        endedFirst += t.endedFirst ? 1 : 0;
        EXPECT_TRUE(t.outcome == Outcome::Before || t.outcome == Outcome::After)
            << "trial " << i << " killed at " << t.killAt << " s (journal left: " << t.journalLeft
            << "): " << Name(t.outcome) << " " << t.openError;
        EXPECT_EQ(t.integrity, "ok") << "trial " << i << " killed at " << t.killAt << " s";
        EXPECT_FALSE(t.journalAfterOpen) << "trial " << i << ": the store was read, and a journal to roll back is still there";
    }
    std::printf("[ figures  ] %s: %d kills (seed %u), run %.3f s, write from %.3f s; "
                "%d inside the write transaction, %d after the program ended; "
                "found: %d before, %d after, %d mixed, %d not opened\n",
                name, trials, seed, end, writeStart, midWrite, endedFirst, counts[0], counts[1],
                counts[2], counts[3]);
    RecordProperty("kills", trials);
    RecordProperty("killsInsideTheWrite", midWrite);
    // Kills that all missed the write would prove nothing.
    EXPECT_GT(midWrite, 0) << "no kill landed inside the write transaction";
}

TEST_F(CrashDuringSaveTest, ALoadOfAHundredThousandMaterialsKilledAnywhereLeavesBeforeOrAfter) {
    const auto pristine = MakeStore("pristine.db");
    const auto document = Temp("large.json");
    WriteBytes(document, CatalogueWithUserMaterials(kLoadMaterials));
    RunScenario("load", pristine, [&](const std::filesystem::path& store) {
        return KesmaterialOptions(store, {"load", document.string()});
    });
}

TEST_F(CrashDuringSaveTest, ASaveOfManyEditedMaterialsKilledAnywhereLeavesBeforeOrAfter) {
    const auto pristine = MakeStore("pristine.db", kEditMaterials);
    // Column 11 holds the name of the standard catalogue's first type.
    RunScenario("edit", pristine, [&](const std::filesystem::path& store) {
        return WriterOptions({"edit", store.string(), "1", "11", "改名"});
    });
}

}  // namespace
}  // namespace reliability
