// An office's workstations on one library on the server, each at its own materials of one
// type: moves, copies, additions and deletions, and imports, in loops side by side for
// 20 seconds, each command a run of the real kesmaterial. None may be refused (a command
// that meets another's save is redone), the server may never have had to break a deadlock,
// and the library ends with exactly what the runs did.

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "ReliabilityFixture.h"
#include "kes/testing/TestServer.h"
#include "kesdpm/CKesDPMManager.h"

namespace reliability {
namespace {

using kes::testing::TestServer;
using Clock = std::chrono::steady_clock;

// The lookup in UserList, the new commands and the import file share this name, so every
// workstation's materials belong to one type.
const std::string kType = "风管管材";

// The server's log from `offset` on.
std::string LogSince(std::uintmax_t offset) {
    // Offsets past the end give an empty text, so a log shorter than expected reads as nothing
    // new.
    const std::string log = ReadBytes(TestServer::LogPath());
    return offset < log.size() ? log.substr(static_cast<std::size_t>(offset)) : std::string();
}

// When the size cannot be read the result is 0, and LogSince(0) then returns the whole log instead
// of missing part of it.
std::uintmax_t LogSize() {
    std::error_code ignored;
    const std::uintmax_t size = std::filesystem::file_size(TestServer::LogPath(), ignored);
    return ignored ? 0 : size;
}

// The user materials of kType in the store's order: GUID, name and density.
struct Listed {
    std::string guid;
    std::string name;
    std::string density;
};
// Works in two passes. The serials of the User library key their values by property id, while the
// aliases are looked up in the other libraries, so the column ids must be found before any serial
// is read.
std::vector<Listed> UserList(const std::string& dump) {
    const nlohmann::json document = nlohmann::json::parse(dump, nullptr, false);
    std::vector<Listed> list;
    // The parse is told not to throw, so broken text arrives here as a value that is no object.
    // The failure is recorded and an empty list returned, as a fatal assertion cannot be used in a
    // function that returns a value.
    if (!document.is_object()) {
        ADD_FAILURE() << "not a store document";
        return list;
    }
    std::string nameColumn, densityColumn;
    for (const auto& library : document.at("libraries")) {
        if (library.at("name") == "User") continue;
        for (const auto& dpd : library.at("dpds")) {
            if (dpd.at("name") != kType) continue;
            for (const auto& property : dpd.at("properties")) {
                const std::string id = std::to_string(property.at("id").get<int>());
                if (property.at("alias") == "名称") nameColumn = id;
                if (property.at("alias") == "密度") densityColumn = id;
            }
        }
    }
    for (const auto& library : document.at("libraries")) {
        if (library.at("name") != "User") continue;
        for (const auto& dpd : library.at("dpds")) {
            if (dpd.at("name") != kType) continue;
            for (const auto& serial : dpd.at("serials")) {
                const nlohmann::json& values = serial.at("values");
                // A serial without the column gives an empty text, where at() alone would throw.
                const auto text = [&](const std::string& column) {
                    return values.contains(column) ? values.at(column).get<std::string>()
                                                   : std::string();
                };
                list.push_back(
                    {serial.at("guid").get<std::string>(), text(nameColumn), text(densityColumn)});
            }
        }
    }
    return list;
}

// A materials file of one workstation's materials, all with the given density.
std::string MaterialsFile(int station, int count, int density) {
    nlohmann::ordered_json materials = nlohmann::ordered_json::array();
    for (int n = 0; n < count; ++n) {
        char guid[64];
        // The last group is six digits of station and six of number: station 1, material 19 gives
        // 000001000019. Stations therefore never share a GUID, and one station gets the same GUIDs
        // on every call.
        std::snprintf(guid, sizeof guid, "0ff1ce00-0000-4000-8000-%06d%06d", station % 1000000,
                      n % 1000000);
        // The name carries the station directly after its prefix, as in 导入1-7; the test's final
        // count reads it back from there.
        materials.push_back({{"guid", guid},
                             {"values",
                              {{"名称", "导入" + std::to_string(station) + "-" + std::to_string(n)},
                               {"密度", std::to_string(density)}}}});
    }
    const nlohmann::ordered_json file = {{"format", "kesmaterial-materials"},
                                         {"version", 1},
                                         {"types", {{{"type", kType}, {"materials", materials}}}}};
    return file.dump();
}

class SideBySideCommandsTest : public ReliabilityTest {
protected:
    // A skip or a failed assertion here keeps the test body from running, so the body may rely on
    // m_store naming a store that has already answered one command.
    void SetUp() override {
        ReliabilityTest::SetUp();
        CKesDPMManager::GetKesDPMManager()->Close();
        if (!TestServer::Available()) GTEST_SKIP() << "no test server (run through ctest)";
        m_store = TestServer::StoreUri(TestServer::UniqueName("side_by_side"));
        const RunResult made = Kesmaterial(m_store, {"types"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }

    // The trimmed output is taken as the new material's GUID. A failed run is recorded but does
    // not stop the caller.
    std::string New(const std::string& name) {
        const RunResult made = Kesmaterial(m_store, {"new", kType, "名称=" + name, "密度=1"});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return Trimmed(made.out);
    }

    std::string m_store;
};

TEST_F(SideBySideCommandsTest, MovesCopiesAdditionsDeletionsAndImportsNeverRefuseOrDeadlock) {
    // Four kinds at two each make eight threads. The final check reads the station from a single
    // digit of the name, so this may not go above 10.
    constexpr std::size_t kEach = 2;  // workstations of each kind
    constexpr std::size_t kOwn =
        3;  // materials of each mover, each copier's one original among them
    constexpr int kImported = 20;
    const auto kRunFor = std::chrono::seconds(20);

    // Each workstation's own materials, between those of the others.
    std::vector<std::vector<std::string>> movers(kEach), copiers(kEach);
    // Stations alternate inside each round: 挪0-0, 原0-0, 挪1-0, 原1-0, then 挪0-1 and so on. With the
    // loops swapped, each station's materials would be made in one block.
    for (std::size_t n = 0; n < kOwn; ++n) {
        for (std::size_t w = 0; w < kEach; ++w) {
            movers[w].push_back(New("挪" + std::to_string(w) + "-" + std::to_string(n)));
            copiers[w].push_back(New("原" + std::to_string(w) + "-" + std::to_string(n)));
        }
    }
    // Taken after the setup commands, so the log check covers just what is written from here on.
    const std::uintmax_t logStart = LogSize();

    std::mutex lock;
    std::vector<std::string> refused;
    std::map<std::string, int> runs;
    std::vector<int> lastDensity(kEach, 0);
    // The command runs before the lock is taken; holding the lock around it would run the commands
    // one after another and they would never meet. The lock guards refused and runs, which all
    // threads write.
    const auto run = [&](const std::string& kind, const std::vector<std::string>& args,
                         const std::string& input = "") {
        const RunResult result = Kesmaterial(m_store, args, input);
        const std::lock_guard<std::mutex> guard(lock);
        ++runs[kind];
        if (result.exitCode != 0) {
            std::string line = kind;
            for (const std::string& arg : args) line += " " + arg;
            refused.push_back(line + ": exit " + std::to_string(result.exitCode) + ": " +
                              Trimmed(result.err));
        }
        return result;
    };
    // The deadline is tested between rounds, never inside one: a copy or new begun before it still
    // gets its delete, so no leftover spoils the final count.
    const auto until = Clock::now() + kRunFor;
    std::vector<std::thread> stations;
    for (std::size_t w = 0; w < kEach; ++w) {
        stations.emplace_back([&, w] {
            // Each thread has its own generator with a fixed seed, 11 or 12, so a mover's sequence
            // of choices repeats from run to run, though the interleaving does not.
            std::mt19937 random(static_cast<unsigned>(w) + 11u);
            const char* where[] = {"up", "down", "first", "last"};
            while (Clock::now() < until) {
                const std::string& guid =
                    movers[w][std::uniform_int_distribution<std::size_t>(0, kOwn - 1)(random)];
                run("move",
                    {"move", guid, where[std::uniform_int_distribution<int>(0, 3)(random)]});
            }
        });
        stations.emplace_back([&, w] {
            for (std::size_t n = 0; Clock::now() < until; ++n) {
                const RunResult copied = run("copy", {"copy", copiers[w][n % kOwn]});
                // The copy's output names the material to delete; after a refused copy there is
                // none.
                if (copied.exitCode == 0) run("delete", {"delete", Trimmed(copied.out)});
            }
        });
        stations.emplace_back([&, w] {
            for (int n = 0; Clock::now() < until; ++n) {
                const std::string name = "新" + std::to_string(w) + "-" + std::to_string(n);
                const RunResult made = run("new", {"new", kType, "名称=" + name});
                if (made.exitCode == 0) run("delete", {"delete", Trimmed(made.out)});
            }
        });
        stations.emplace_back([&, w] {
            // Density doubles as the round number. It starts at 1, so the initial 0 in lastDensity
            // means that no import succeeded.
            for (int n = 1; Clock::now() < until; ++n) {
                const RunResult imported =
                    run("import", {"import", "-", "--on-conflict", "replace"},
                        MaterialsFile(static_cast<int>(w), kImported, n));
                // No lock is needed: each import thread writes its own element of a vector that is
                // never resized, and it is read after the join.
                if (imported.exitCode == 0) lastDensity[w] = n;
            }
        });
    }
    for (auto& station : stations) station.join();

    // Compared with an empty list rather than by size, so a failure prints the refused command
    // lines.
    EXPECT_EQ(refused, std::vector<std::string>{});
    const std::string log = LogSince(logStart);
    // Exit codes alone would not show this, since a command that was redone can still end with 0.
    EXPECT_EQ(log.find("deadlock detected"), std::string::npos) << log;
    for (const char* kind : {"move", "copy", "new", "delete", "import"}) {
        EXPECT_GE(runs[kind], 10) << kind << ": too few runs to say anything";
    }

    // What is left: every mover's and copier's own materials once, no copy and no new
    // material, and every import's materials with the values of its last run.
    const std::vector<Listed> list = UserList(Dump(m_store));
    // A multiset, because a GUID listed twice must count as 2 and fail; a set would hide it.
    std::multiset<std::string> guids;
    for (const Listed& material : list) guids.insert(material.guid);
    for (std::size_t w = 0; w < kEach; ++w) {
        for (const auto* own : {&movers[w], &copiers[w]}) {
            for (const std::string& guid : *own) EXPECT_EQ(guids.count(guid), 1u) << guid;
        }
    }
    std::map<std::string, int> imported;  // name prefix -> count at the last density
    for (const Listed& material : list) {
        if (material.name.rfind("导入", 0) != 0) continue;
        // For 导入1-7 this gives 1. If station 1 last imported density 40, just its materials with
        // the text "40" are counted, so any left from an earlier round brings the count below 20.
        const int w = material.name[std::string("导入").size()] - '0';
        if (material.density == std::to_string(lastDensity[static_cast<std::size_t>(w)]))
            ++imported[std::to_string(w)];
    }
    for (std::size_t w = 0; w < kEach; ++w) EXPECT_EQ(imported[std::to_string(w)], kImported) << w;
    // 2 * 2 * 3 own materials and 2 * 20 imported ones make 52. The checks above would not notice
    // an extra material, such as a copy that outlived its delete; this one does.
    EXPECT_EQ(list.size(), 2 * kEach * kOwn + kEach * static_cast<std::size_t>(kImported));
    std::cout << "[ figures  ]";
    for (const auto& [kind, count] : runs) std::cout << " " << kind << " " << count;
    std::cout << " runs in " << kRunFor.count() << " s, " << refused.size() << " refused\n";
}

}  // namespace
}  // namespace reliability
