#pragma once
// Shared by the reliability tests: a temporary folder per test, the programs under test,
// store documents of any size, and direct SQLite access as another program would have it.

#include "kes/testing/FileBytes.h"
#include "kes/testing/ProgramForUser.h"
#include "kes/testing/StoreSql.h"
#include "kes/testing/TempFolder.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace reliability {

using kes::testing::kNobody;

using kes::testing::ReadBytes;
using kes::testing::RunSql;
using kes::testing::WriteBytes;

// The standard catalogue with `userMaterials` user materials of the first type added (ids
// from 100000, names "用户材料N"), as a store document.
std::string CatalogueWithUserMaterials(int userMaterials);

// SQLite's own verdict on a file ("ok" or what it found), read through a fresh connection.
std::string IntegrityCheck(const std::filesystem::path& store);
int PageSize(const std::filesystem::path& store);

// The names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

// Whether the file system under `path` honours the immutable flag; sets it when it does.
bool MakeImmutable(const std::filesystem::path& path);
void ClearImmutable(const std::filesystem::path& path);

class ReliabilityTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path Temp(const std::string& name) const { return m_dir / name; }
    const std::filesystem::path& Folder() const { return m_dir; }

    // kesmaterial --store STORE ARGS..., to its end.
    RunResult Kesmaterial(const std::filesystem::path& store, const std::vector<std::string>& args,
                          const std::string& input = "");
    ChildOptions KesmaterialOptions(const std::filesystem::path& store,
                                    const std::vector<std::string>& args) const;
    // The store writer (see StoreWriter.cpp) with these arguments.
    ChildOptions WriterOptions(const std::vector<std::string>& args) const;

    // A store made by kesmaterial with the standard catalogue and `userMaterials` more.
    std::filesystem::path MakeStore(const std::string& name, int userMaterials = 0);
    // `kesmaterial dump` of a store, failing the test when it does not succeed.
    std::string Dump(const std::filesystem::path& store);

    bool IsRoot() const;

    // Runs the child as `user`, from a place that user reaches: the built program itself
    // when it can, else a copy of it and of the libraries beside it in the test's folder (a
    // checkout in a private home is out of other users' reach). Empty on success, else why
    // the user cannot run it.
    std::string RunAs(ChildOptions& options, uid_t user);

private:
    kes::testing::TempFolder m_folder;
    std::filesystem::path m_dir;
};

// `text` without the line ends a program printed after it.
std::string Trimmed(std::string text);

// The program's error for a refused command: one line, "kesmaterial: ...".
void ExpectOneErrorLine(const RunResult& result);

}  // namespace reliability
