// A save to the server is all or nothing, whatever stops it: the program killed in the
// middle of it, or the server itself stopped at once and started again, after which the
// same save, tried again, lands.

#include <nlohmann/json.hpp>

#include <csignal>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "ReliabilityFixture.h"
#include "kes/testing/TestServer.h"

namespace reliability {
namespace {

using kes::testing::TestServer;
using Clock = std::chrono::steady_clock;

constexpr int kNameColumn = 11;  // the name of the standard catalogue's first type
constexpr int kEvery = 3;        // the writer changes every third record
#ifdef KES_RELIABILITY_SANITIZED
constexpr int kUserMaterials = 500;
#else
constexpr int kUserMaterials = 2000;
#endif

// How many records of the store hold a name that starts with `mark`.
int Marked(const std::string& dump, const std::string& mark) {
    const nlohmann::json document = nlohmann::json::parse(dump, nullptr, false);
    if (!document.is_object()) {
        ADD_FAILURE() << "not a store document";
        return -1;
    }
    const std::string column = std::to_string(kNameColumn);
    int marked = 0;
    for (const auto& library : document.at("libraries")) {
        for (const auto& dpd : library.at("dpds")) {
            for (const auto& serial : dpd.at("serials")) {
                const nlohmann::json& values = serial.at("values");
                if (values.contains(column) &&
                    values.at(column).get<std::string>().rfind(mark, 0) == 0)
                    ++marked;
            }
        }
    }
    return marked;
}

class ServerCrashTest : public ReliabilityTest {
protected:
    void SetUp() override {
        ReliabilityTest::SetUp();
        if (!TestServer::Available()) GTEST_SKIP() << "no test server (run through ctest)";
    }

    void Fill(const std::string& store) {
        const RunResult loaded =
            Kesmaterial(store, {"load", "-"}, CatalogueWithUserMaterials(kUserMaterials));
        ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    }

    // The writer, opened on the store and waiting for the word to save with `mark`.
    std::unique_ptr<Child> Writer(const std::string& store, const std::string& mark,
                                  bool retry = false) {
        std::vector<std::string> args = {
            "edit", store, std::to_string(kEvery), std::to_string(kNameColumn), mark, "--wait"};
        if (retry) args.push_back("--retry");
        ChildOptions options = WriterOptions(args);
        options.inputPipe = true;
        options.outputPipe = true;
        auto child = std::make_unique<Child>(options);
        std::string line;
        EXPECT_TRUE(child->ReadLine(line));
        EXPECT_EQ(line, "ready");
        return child;
    }
};

TEST_F(ServerCrashTest, AProgramKilledDuringItsSaveSavedAllOrNothing) {
    constexpr int kTrials = 30;
    const std::string store = TestServer::StoreUri(TestServer::UniqueName("killed"));
    Fill(store);

    // One save to its end: how many records it marks and how long it takes.
    auto full = Writer(store, "full-");
    const auto begin = Clock::now();
    full->WriteLine("go");
    std::string line;
    ASSERT_TRUE(full->ReadLine(line));
    const auto saveTime = Clock::now() - begin;
    ASSERT_EQ(line, "save 1 saved");
    full->Wait();
    const int all = Marked(Dump(store), "full-");
    ASSERT_GT(all, kUserMaterials / kEvery);

    std::mt19937 random(20261223);
    int before = 0;
    int after = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        const std::string mark = "kill" + std::to_string(trial) + "-";
        auto writer = Writer(store, mark);
        writer->WriteLine("go");
        const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(saveTime) *
                           std::uniform_int_distribution<int>(0, 110)(random) / 100;
        std::this_thread::sleep_for(delay);
        writer->Kill(SIGKILL);
        writer->Wait();
        const int marked = Marked(Dump(store), mark);
        EXPECT_TRUE(marked == 0 || marked == all)
            << "trial " << trial << ": " << marked << " of " << all;
        (marked == 0 ? before : after) += 1;
    }
    std::cout << "[ figures  ] save "
              << std::chrono::duration_cast<std::chrono::milliseconds>(saveTime).count() << " ms; "
              << kTrials << " kills: " << before << " before, " << after << " after\n";
    EXPECT_GT(before, 0) << "no kill landed before the save ended";
}

// The server of this test is its own: stopping it must not stop the other tests' server.
TEST_F(ServerCrashTest, TheServerStoppedAtOnceDuringASaveLosesNothingAndARetryLands) {
    constexpr int kTrials = 4;
    const std::string state = Temp("server").string();
    const std::string script = KES_PG_SERVER_SCRIPT;
    ASSERT_EQ(std::system((script + " start '" + state + "'").c_str()), 0);
    std::ifstream socketFile(state + "/socket");
    std::string socket;
    std::getline(socketFile, socket);
    const std::string store = "postgresql://postgres@/postgres?host=" + socket;
    Fill(store);

    std::mt19937 random(1223);
    int failed = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        const std::string mark = "stop" + std::to_string(trial) + "-";
        auto writer = Writer(store, mark, true);
        writer->WriteLine("go");
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 40)(random)));
        ASSERT_EQ(std::system((script + " restart '" + state + "'").c_str()), 0);
        std::string first;
        ASSERT_TRUE(writer->ReadLine(first));
        const int markedFirst = Marked(Dump(store), mark);
        const bool firstSaved = first == "save 1 saved";
        if (!firstSaved) {
            ++failed;
            EXPECT_NE(first.find("server"), std::string::npos) << "one clear reason: " << first;
        }
        writer->WriteLine("retry");
        std::string again;
        ASSERT_TRUE(writer->ReadLine(again));
        writer->CloseInput();
        writer->Wait();
        const int all = Marked(Dump(store), mark);
        // A failure with nothing in the store: the retry lands. Only when the server went
        // away after it committed and before it answered may the store hold the save, and
        // the retry then finds its own work there.
        if (firstSaved || markedFirst == 0) {
            EXPECT_EQ(again, "save 1 saved") << "after: " << first;
            EXPECT_GT(all, kUserMaterials / kEvery);
        }
        EXPECT_TRUE(markedFirst == 0 || markedFirst == all)
            << markedFirst << " of " << all << " after: " << first;
        if (firstSaved) {
            EXPECT_EQ(markedFirst, all);
            EXPECT_GT(all, 0);
        } else if (markedFirst > 0) {
            // It committed and the answer went down with the connection: the program must
            // not have been told that nothing was saved.
            EXPECT_NE(first.find("may or may not have taken the save"), std::string::npos) << first;
        }
    }
    std::cout << "[ figures  ] " << kTrials << " stops, " << failed << " during the save\n";
    std::system((script + " stop '" + state + "'").c_str());
}

}  // namespace
}  // namespace reliability
