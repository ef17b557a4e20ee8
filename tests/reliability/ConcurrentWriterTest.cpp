// Two programs on one store. A save that meets another program's lock waits for it, then
// fails with eBusy and loses nothing. A save never overwrites what another program saved
// after this one read the store, nor writes into a file that another program has replaced.
// This test process is one program (the store API in process); kes_store_writer and
// kesmaterial are the other.

#include <chrono>
#include <functional>
#include <thread>

#include "ReliabilityFixture.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMLibraryManager.h"
#include "kesdpm/CKesDPMManager.h"

namespace reliability {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNameColumn = 11;  // the name of the standard catalogue's first type

CKesDPMManager& Store() { return *CKesDPMManager::GetKesDPMManager(); }

// The record at `index` of the first definition of `library`.
CKesDPM_DPD_Serial* Record(const char16_t* library, int index) {
    CKesDPMLibraryManager* lib = nullptr;
    if (Store().GetLibrary(library, lib) != KES::eOk) return nullptr;
    CStringArray names;
    lib->GetAllDPDName(names);
    CKesDPMDPD* dpd = nullptr;
    if (names.GetSize() == 0 || lib->GetDPD(names.GetAt(0), dpd) != KES::eOk) return nullptr;
    CStoreList<CKesDPM_DPD_Serial*> serials;
    dpd->GetAllSerial(serials, 0);
    return serials.GetAt(index);
}

std::string NameOf(const char16_t* library, int index) {
    CKesDPM_DPD_Serial* record = Record(library, index);
    return record != nullptr ? record->GetValue(kNameColumn).ToUtf8() : "(no record)";
}

class ConcurrentWriterTest : public ReliabilityTest {
protected:
    void SetUp() override {
        ReliabilityTest::SetUp();
        Store().Close();
        m_store = MakeStore("store.db", 300);
    }
    void TearDown() override {
        Store().Close();
        ReliabilityTest::TearDown();
    }

    // Opens the store in this process and changes one user material, unsaved.
    void OpenAndChange(int index = 5) {
        ASSERT_EQ(Store().Open(m_store), KES::eOk) << Store().GetLastError();
        ASSERT_NE(Record(u"User", index), nullptr);
        Record(u"User", index)->SetValue(u"本程序的修改", kNameColumn);
    }

    // Another program holding SQLite's lock of that kind until Release.
    std::unique_ptr<Child> HoldLock(const std::string& kind) {
        ChildOptions options = WriterOptions({"lock", m_store.string(), kind});
        options.inputPipe = true;
        options.outputPipe = true;
        auto holder = std::make_unique<Child>(options);
        std::string line;
        EXPECT_TRUE(holder->ReadLine(line));
        EXPECT_EQ(line, "locked");
        return holder;
    }

    std::filesystem::path m_store;
};

TEST_F(ConcurrentWriterTest, ASaveWaitsForAnotherProgramsLockThenFailsAndLosesNothing) {
    // immediate: another save in progress; exclusive: another save committing; shared:
    // another program reading, which our commit must wait for.
    for (const char* kind : {"immediate", "exclusive", "shared"}) {
        SCOPED_TRACE(kind);
        OpenAndChange();
        std::unique_ptr<Child> holder = HoldLock(kind);
        const std::string bytes = ReadBytes(m_store);
        const auto start = Clock::now();
        const KES::ErrorStatus status = Store().SaveWork();
        const double waited = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_EQ(status, KES::eBusy) << Store().GetLastError();
        EXPECT_NE(Store().GetLastError().find("locked"), std::string::npos)
            << Store().GetLastError();
        // It waited for the lock rather than failing at once.
        EXPECT_GE(waited, 1.5);
        std::printf("[ figures  ] a save behind a %s lock waited %.2f s, then failed\n", kind,
                    waited);
        EXPECT_TRUE(ReadBytes(m_store) == bytes);

        holder->CloseInput();
        EXPECT_EQ(holder->Wait().exitCode, 0);
        ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
        Store().Close();
        ASSERT_EQ(Store().Open(m_store), KES::eOk);
        EXPECT_EQ(NameOf(u"User", 5), "本程序的修改");
        Record(u"User", 5)->SetValue(u"用户材料5", kNameColumn);
        ASSERT_EQ(Store().SaveWork(), KES::eOk);
        Store().Close();
    }
}

TEST_F(ConcurrentWriterTest, ASaveWaitsForALockThatIsReleasedInTime) {
    OpenAndChange();
    std::unique_ptr<Child> holder = HoldLock("immediate");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        holder->CloseInput();
    });
    const KES::ErrorStatus status = Store().SaveWork();
    release.join();
    EXPECT_EQ(holder->Wait().exitCode, 0);
    ASSERT_EQ(status, KES::eOk) << Store().GetLastError();
    Store().Close();
    ASSERT_EQ(Store().Open(m_store), KES::eOk);
    EXPECT_EQ(NameOf(u"User", 5), "本程序的修改");
}

TEST_F(ConcurrentWriterTest, KesmaterialBehindALockExitsWithThreeAndChangesNothing) {
    const auto document = Temp("document.json");
    WriteBytes(document, CatalogueWithUserMaterials(1));
    std::unique_ptr<Child> holder = HoldLock("immediate");
    const std::string bytes = ReadBytes(m_store);
    const RunResult result = Kesmaterial(m_store, {"load", document.string()});
    holder->CloseInput();
    holder->Wait();
    EXPECT_EQ(result.exitCode, 3);
    ExpectOneErrorLine(result);
    EXPECT_NE(result.err.find("locked"), std::string::npos) << result.err;
    EXPECT_TRUE(ReadBytes(m_store) == bytes);
}

TEST_F(ConcurrentWriterTest, ASaveNeverOverwritesWhatAnotherProgramSavedMeanwhile) {
    // The other program changes every 1000th record, this one the first of them too.
    OpenAndChange(0);
    const RunResult other =
        RunToEnd(WriterOptions({"edit", m_store.string(), "1000", "11", "他人的修改"}), Folder());
    ASSERT_EQ(other.exitCode, 0) << other.out << other.err;
    const std::string theirs = ReadBytes(m_store);

    // Refused, and refused again: a retry does not overwrite either.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(Store().SaveWork(), KES::eConflict);
        EXPECT_NE(Store().GetLastError().find("changed by another program"), std::string::npos)
            << Store().GetLastError();
        EXPECT_TRUE(ReadBytes(m_store) == theirs);
    }

    // Reopened: the other program's change is there; redone, ours joins it.
    Store().Close();
    ASSERT_EQ(Store().Open(m_store), KES::eOk);
    EXPECT_EQ(NameOf(u"User", 0), "他人的修改0");
    EXPECT_EQ(NameOf(u"User", 5), "用户材料5");
    Record(u"User", 5)->SetValue(u"本程序的修改", kNameColumn);
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    Store().Close();
    ASSERT_EQ(Store().Open(m_store), KES::eOk);
    EXPECT_EQ(NameOf(u"User", 0), "他人的修改0");
    EXPECT_EQ(NameOf(u"User", 5), "本程序的修改");
    EXPECT_EQ(NameOf(u"System", 0), "他人的修改0");
}

TEST_F(ConcurrentWriterTest, ASaveOfOtherRecordsLandsOnTopOfAnotherProgramsSave) {
    OpenAndChange(5);
    const RunResult other =
        RunToEnd(WriterOptions({"edit", m_store.string(), "1000", "11", "他人的修改"}), Folder());
    ASSERT_EQ(other.exitCode, 0) << other.out << other.err;
    ASSERT_EQ(Store().SaveWork(), KES::eOk) << Store().GetLastError();
    // This program still shows its own view until it reads the file again.
    EXPECT_EQ(NameOf(u"User", 0), "用户材料0");
    ASSERT_EQ(Store().Reload(), KES::eOk) << Store().GetLastError();
    EXPECT_EQ(NameOf(u"User", 0), "他人的修改0");
    EXPECT_EQ(NameOf(u"User", 5), "本程序的修改");
    EXPECT_EQ(IntegrityCheck(m_store), "ok");
}

// Programs that save by writing a new file and renaming it over the old one (editors,
// sync tools, a restored backup) leave this process holding the old file.
TEST_F(ConcurrentWriterTest, ASaveIntoAStoreThatAnotherProgramReplacedOrRemovedIsRefused) {
    const auto replacement = Temp("replacement.db");
    ASSERT_EQ(Kesmaterial(replacement, {"load", "-"}, CatalogueWithUserMaterials(2)).exitCode, 0);
    const std::string replacementDump = Dump(replacement);

    OpenAndChange();
    std::filesystem::rename(replacement, m_store);
    const std::string bytes = ReadBytes(m_store);
    EXPECT_EQ(Store().SaveWork(), KES::eConflict) << Store().GetLastError();
    EXPECT_NE(Store().GetLastError().find("replaced by another program"), std::string::npos)
        << Store().GetLastError();
    EXPECT_TRUE(ReadBytes(m_store) == bytes);
    EXPECT_EQ(Dump(m_store), replacementDump);
    Store().Close();

    // Gone, or something that is no store in its place: no retry could save there.
    OpenAndChange(1);
    std::filesystem::remove(m_store);
    EXPECT_EQ(Store().SaveWork(), KES::eRemoved);
    EXPECT_NE(Store().GetLastError().find("no longer exists"), std::string::npos)
        << Store().GetLastError();
    EXPECT_FALSE(std::filesystem::exists(m_store));
    Store().Close();

    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> replace;
    } others[] = {{"a text file renamed over it",
                   [&](const std::filesystem::path& store) {
                       const auto text = Temp("notes.txt");
                       WriteBytes(text, "not a store\n");
                       std::filesystem::rename(text, store);
                   }},
                  {"a folder in its place",
                   [&](const std::filesystem::path& store) {
                       std::filesystem::remove(store);
                       std::filesystem::create_directory(store);
                   }},
                  {"overwritten in place", [&](const std::filesystem::path& store) {
                       WriteBytes(store, std::string(8192, 'x'));
                   }}};
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        std::filesystem::remove_all(m_store);
        ASSERT_EQ(Kesmaterial(m_store, {"load", "-"}, CatalogueWithUserMaterials(2)).exitCode, 0);
        OpenAndChange(1);
        other.replace(m_store);
        EXPECT_EQ(Store().SaveWork(), KES::eRemoved) << Store().GetLastError();
        EXPECT_NE(Store().GetLastError().find("replaced by something that is no KesMaterial store"),
                  std::string::npos)
            << Store().GetLastError();
        Store().Close();
    }
}

}  // namespace
}  // namespace reliability
