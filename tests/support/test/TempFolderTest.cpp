#include "kes/testing/TempFolder.h"

#include <sys/stat.h>

#include <fstream>
#include <utility>

#include <gtest/gtest.h>

namespace {

using kes::testing::TempFolder;
namespace fs = std::filesystem;

// A folder with a file and a subfolder with a file, as a test leaves its store and exports.
void Fill(const fs::path& folder) {
    std::ofstream(folder / "store.db") << "bytes";
    fs::create_directory(folder / "exports");
    std::ofstream(folder / "exports" / "mine.json") << "{}";
}

TEST(TempFolder, EachIsNewPrivateAndGoesWithEverythingInIt) {
    fs::path first;
    fs::path second;
    {
        TempFolder a("kes-temp-test");
        TempFolder b("kes-temp-test");
        ASSERT_TRUE(a.IsMade());
        ASSERT_TRUE(b.IsMade());
        first = a.Path();
        second = b.Path();
        EXPECT_NE(first, second);
        EXPECT_EQ(first.parent_path(), fs::temp_directory_path());
        EXPECT_EQ(first.filename().string().rfind("kes-temp-test-", 0), 0u) << first;
        struct stat info {};
        ASSERT_EQ(::stat(first.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);  // other users of the machine see nothing
        Fill(first);
        Fill(second);
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
}

TEST(TempFolder, UnderAParentOfTheCallersAndNoneWhereItCannotBeMade) {
    TempFolder parent("kes-temp-test");
    ASSERT_TRUE(parent.IsMade());
    TempFolder inside("scratch", parent.Path());
    ASSERT_TRUE(inside.IsMade());
    EXPECT_EQ(inside.Path().parent_path(), parent.Path());

    TempFolder nowhere("scratch", parent.Path() / "missing");
    EXPECT_FALSE(nowhere.IsMade());
    EXPECT_TRUE(nowhere.Path().empty());
}

// A fixture makes its folder in SetUp and hands it on by assignment: the folder lives as
// long as its last owner, and one assigned over goes at once.
TEST(TempFolder, AMovedFolderLivesWithItsNewOwner) {
    TempFolder owner;
    EXPECT_FALSE(owner.IsMade());
    fs::path path;
    {
        TempFolder made("kes-temp-test");
        ASSERT_TRUE(made.IsMade());
        path = made.Path();
        Fill(path);
        owner = std::move(made);
        EXPECT_FALSE(made.IsMade());  // NOLINT(bugprone-use-after-move): moved from on purpose
    }
    EXPECT_TRUE(fs::exists(path / "exports" / "mine.json"));
    EXPECT_EQ(owner.Path(), path);

    TempFolder carried(std::move(owner));
    EXPECT_EQ(carried.Path(), path);
    carried = TempFolder("kes-temp-test");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(carried.Path()));

    const fs::path last = carried.Path();
    carried.Remove();
    EXPECT_FALSE(carried.IsMade());
    EXPECT_FALSE(fs::exists(last));
    carried.Remove();  // twice is nothing
}

}  // namespace
