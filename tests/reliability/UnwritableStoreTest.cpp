// Saving into a store that cannot take the write: a read-only file, mount or user, a full
// disk, a file-size limit. The save fails with the status a caller words its message from,
// the file and its folder stay exactly as they were, and the changes stay pending: once the
// store can be written again the same program saves them. kesmaterial says so and exits 3.

#include <ostream>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "ReliabilityFixture.h"

namespace reliability {
namespace {

constexpr int kReadOnly = 5;  // KES::eReadOnly
constexpr int kIoError = 6;   // KES::eIoError
constexpr int kNoSpace = 16;  // KES::eNoSpace

bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A tmpfs of its own, so that the test can fill it or make it read-only.
class TmpfsMount {
public:
    TmpfsMount(const std::filesystem::path& at, const std::string& size) : m_at(at) {
        m_bMounted = Shell("mount -t tmpfs -o size=" + size + ",mode=0755 kes-reliability '" +
                           at.string() + "'");
    }
    ~TmpfsMount() {
        if (m_bMounted) Shell("umount -l '" + m_at.string() + "'");
    }
    bool Mounted() const { return m_bMounted; }
    bool Remount(const char* mode) {
        return Shell("mount -o remount," + std::string(mode) + " '" + m_at.string() + "'");
    }

private:
    std::filesystem::path m_at;
    bool m_bMounted = false;
};

class Condition {
public:
    virtual ~Condition() = default;
    // Puts a copy of `pristine` at `store` (in a folder of its own) and makes it unwritable;
    // empty, or why this machine cannot make the condition.
    virtual std::string Make(const std::filesystem::path& pristine,
                             const std::filesystem::path& store) = 0;
    virtual void Lift() = 0;
    virtual void Apply(ChildOptions& /*options*/) const {}
    // The user the programs run as, when not the test's own.
    virtual std::optional<uid_t> User() const { return std::nullopt; }
    virtual const char* RetryLine() const { return "retry"; }
    virtual int Status() const = 0;
    virtual const char* Message() const = 0;  // part of kesmaterial's error line
};

class ImmutableFile final : public Condition {
public:
    std::string Make(const std::filesystem::path& pristine,
                     const std::filesystem::path& store) override {
        std::filesystem::copy_file(pristine, store);
        m_store = store;
        return MakeImmutable(store) ? "" : "the file system here has no immutable flag (chattr +i)";
    }
    void Lift() override { ClearImmutable(m_store); }
    int Status() const override { return kReadOnly; }
    const char* Message() const override { return "read-only"; }

private:
    std::filesystem::path m_store;
};

class ReadOnlyMount final : public Condition {
public:
    std::string Make(const std::filesystem::path& pristine,
                     const std::filesystem::path& store) override {
        m_pMount = std::make_unique<TmpfsMount>(store.parent_path(), "16m");
        if (!m_pMount->Mounted()) return "cannot mount a tmpfs here (needs root and mount rights)";
        std::filesystem::copy_file(pristine, store);
        return m_pMount->Remount("ro") ? "" : "cannot remount the tmpfs read-only";
    }
    void Lift() override { ASSERT_TRUE(m_pMount->Remount("rw")); }
    int Status() const override { return kReadOnly; }
    const char* Message() const override { return "read-only"; }

private:
    std::unique_ptr<TmpfsMount> m_pMount;
};

// Root writes any file whatever its mode, so the program runs as nobody when the test runs
// as root, and as the test's own user on a file without write permission otherwise.
class OtherUser final : public Condition {
public:
    std::string Make(const std::filesystem::path& pristine,
                     const std::filesystem::path& store) override {
        namespace fs = std::filesystem;
        fs::copy_file(pristine, store);
        m_store = store;
        const fs::perms readable =
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
        const fs::perms folder = readable | fs::perms::owner_exec | fs::perms::group_exec |
                                 fs::perms::others_exec | fs::perms::owner_write;
        fs::permissions(store,
                        readable | (::geteuid() == 0 ? fs::perms::owner_write : fs::perms::none));
        fs::permissions(store.parent_path(),
                        ::geteuid() == 0 ? folder : folder & ~fs::perms::owner_write);
        return "";
    }
    void Lift() override {
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(m_store.c_str(), kNobody, kNobody), 0);
            ASSERT_EQ(::chown(m_store.parent_path().c_str(), kNobody, kNobody), 0);
        } else {
            std::filesystem::permissions(m_store, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
            std::filesystem::permissions(m_store.parent_path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        }
    }
    std::optional<uid_t> User() const override {
        return ::geteuid() == 0 ? std::optional<uid_t>(kNobody) : std::nullopt;
    }
    int Status() const override { return kReadOnly; }
    const char* Message() const override { return "read-only"; }

private:
    std::filesystem::path m_store;
};

// A tmpfs filled up to a little room: enough to start a save, not to finish a large one.
class FullDisk final : public Condition {
public:
    std::string Make(const std::filesystem::path& pristine,
                     const std::filesystem::path& store) override {
        m_pMount = std::make_unique<TmpfsMount>(store.parent_path(), "8m");
        if (!m_pMount->Mounted()) return "cannot mount a tmpfs here (needs root and mount rights)";
        std::filesystem::copy_file(pristine, store);
        m_filler = store.parent_path() / "filler";
        struct statvfs info {};
        if (::statvfs(store.c_str(), &info) != 0) return "cannot read the tmpfs' free space";
        const auto free =
            static_cast<long long>(info.f_bavail) * static_cast<long long>(info.f_frsize);
        const long long room = 48 * 1024;
        WriteBytes(m_filler,
                   std::string(static_cast<std::size_t>(std::max(0LL, free - room)), 'x'));
        return "";
    }
    void Lift() override { std::filesystem::remove(m_filler); }
    int Status() const override { return kNoSpace; }
    const char* Message() const override { return "disk is full"; }

private:
    std::unique_ptr<TmpfsMount> m_pMount;
    std::filesystem::path m_filler;
};

// RLIMIT_FSIZE: writes past the limit fail with EFBIG, as on a quota or a full disk,
// without needing root.
class FileSizeLimit final : public Condition {
public:
    std::string Make(const std::filesystem::path& pristine,
                     const std::filesystem::path& store) override {
        std::filesystem::copy_file(pristine, store);
        m_nLimit = static_cast<long long>(std::filesystem::file_size(store)) + 8192;
        return "";
    }
    void Lift() override {}
    void Apply(ChildOptions& options) const override { options.fileSizeLimit = m_nLimit; }
    const char* RetryLine() const override { return "unlimit"; }
    int Status() const override { return kIoError; }
    const char* Message() const override { return "cannot save store"; }

private:
    long long m_nLimit = 0;
};

struct UnwritableCase {
    const char* name;
    std::unique_ptr<Condition> (*make)();
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

const UnwritableCase kCases[] = {
    {"ImmutableFile", [] { return std::unique_ptr<Condition>(new ImmutableFile); }},
    {"ReadOnlyMount", [] { return std::unique_ptr<Condition>(new ReadOnlyMount); }},
    {"OtherUser", [] { return std::unique_ptr<Condition>(new OtherUser); }},
    {"FullDisk", [] { return std::unique_ptr<Condition>(new FullDisk); }},
    {"FileSizeLimit", [] { return std::unique_ptr<Condition>(new FileSizeLimit); }},
};

class UnwritableStoreTest : public ReliabilityTest,
                            public ::testing::WithParamInterface<UnwritableCase> {};

// A value long enough that writing it into every record needs many new pages.
const std::string kLongValue = [] {
    std::string text;
    for (int i = 0; i < 600; ++i) text += "改";
    return text;
}();

TEST_P(UnwritableStoreTest, ASaveFailsLeavesTheFileAndSavesThePendingChangesOnceItCan) {
    const auto pristine = MakeStore("pristine.db", 300);
    const auto document = Temp("document.json");
    WriteBytes(document, CatalogueWithUserMaterials(5000));
    std::filesystem::permissions(document, std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    const auto folder = Temp("folder");
    std::filesystem::create_directory(folder);
    const auto store = folder / "store.db";
    std::unique_ptr<Condition> condition = GetParam().make();
    if (const std::string reason = condition->Make(pristine, store); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const std::string bytes = ReadBytes(store);
    const auto entries = FolderEntries(folder);
    const auto prepare = [&](ChildOptions& options) -> std::string {
        condition->Apply(options);
        const std::optional<uid_t> user = condition->User();
        return user ? RunAs(options, *user) : "";
    };

    // kesmaterial: the whole store replaced by a large document.
    {
        ChildOptions options = KesmaterialOptions(store, {"load", document.string()});
        if (const std::string reason = prepare(options); !reason.empty()) GTEST_SKIP() << reason;
        const RunResult result = RunToEnd(options, Folder());
        EXPECT_EQ(result.exitCode, 3) << result.err;
        ExpectOneErrorLine(result);
        EXPECT_NE(result.err.find(condition->Message()), std::string::npos) << result.err;
        EXPECT_TRUE(ReadBytes(store) == bytes) << "kesmaterial changed the file";
        EXPECT_EQ(FolderEntries(folder), entries);
    }

    // The store API: every record changed, saved, refused, then saved once it can be.
    ChildOptions options =
        WriterOptions({"edit", store.string(), "1", "11", kLongValue, "--retry"});
    options.inputPipe = true;
    options.outputPipe = true;
    if (const std::string reason = prepare(options); !reason.empty()) GTEST_SKIP() << reason;
    Child writer(options);
    std::string line;
    ASSERT_TRUE(writer.ReadLine(line));
    EXPECT_EQ(line.rfind("save " + std::to_string(condition->Status()) + " ", 0), 0u) << line;
    EXPECT_TRUE(ReadBytes(store) == bytes) << "the failed save changed the file";
    EXPECT_EQ(FolderEntries(folder), entries);

    condition->Lift();
    writer.WriteLine(condition->RetryLine());
    ASSERT_TRUE(writer.ReadLine(line));
    EXPECT_EQ(line, "save 1 saved");
    writer.CloseInput();
    EXPECT_EQ(writer.Wait().exitCode, 0);
    const std::string dump = Dump(store);
    EXPECT_NE(dump.find(kLongValue + "299"), std::string::npos) << "the pending change was lost";
    EXPECT_EQ(IntegrityCheck(store), "ok");
}

INSTANTIATE_TEST_SUITE_P(Conditions, UnwritableStoreTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace reliability
