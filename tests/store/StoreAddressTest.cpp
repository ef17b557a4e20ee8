// A store's location is a file or a server address, and a server address in any form never
// becomes a file, nor shows its password in a message the store gives its host.

#include <unistd.h>

#include <filesystem>
#include <set>

#include "StoreFixture.h"
#include "kes/testing/AddressForms.h"
#include "kesdpm/StoreLocation.h"

namespace storetest {
namespace {

using kes::testing::AddressForm;
using kes::testing::AddressForms;
using kes::testing::ShownPassword;
using kes::testing::ShownSecret;

std::set<std::string> Entries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(entry.path().string());
    return names;
}

// The test's own folder as the current one while it lives, for a store that would be made
// as a file under a relative name.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder)
        : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

class StoreAddressTest : public StoreTest {};

// Open and Create refuse every form without making a file, and neither their message nor
// the shown address nor a text that quotes the address whole shows its password.
TEST_F(StoreAddressTest, NoFormOfAddressBecomesAFileOrShowsItsPassword) {
    const std::filesystem::path work = TempPath("work");
    std::filesystem::create_directories(work);
    const InFolder inWork(work);
    for (const AddressForm& form : AddressForms(TempPath("nowhere").string())) {
        SCOPED_TRACE(form.name);
        EXPECT_TRUE(kesdpm::IsServerStore(form.address));
        EXPECT_EQ(kesdpm::ServerAddressProblem(form.address).empty(),
                  form.reading == AddressForm::Connects)
            << kesdpm::ServerAddressProblem(form.address);
        EXPECT_EQ(ShownSecret(form, kesdpm::ShownLocation(form.address)), "")
            << kesdpm::ShownLocation(form.address);
        EXPECT_EQ(ShownPassword(form, kesdpm::WithoutPasswords("at " + form.address, form.address)),
                  "");
        const KES::ErrorStatus expected =
            form.reading == AddressForm::Refused ? KES::eBadFile : KES::eUnreachable;
        EXPECT_EQ(Store().Open(form.address), expected);
        // A server that cannot be reached: the connect failed; a refused form has no cause.
        EXPECT_EQ(Store().GetLastCause(), expected == KES::eUnreachable
                                              ? kesdpm::ServerCause::eConnectFailed
                                              : kesdpm::ServerCause::eNone);
        EXPECT_EQ(ShownSecret(form, Store().GetLastError()), "") << Store().GetLastError();
        EXPECT_NE(Store().GetLastError().find(form.says), std::string::npos)
            << Store().GetLastError();
        // Create only reaches for the server with the first save.
        if (Store().Create(form.address) == KES::eOk) {
            EXPECT_EQ(form.reading, AddressForm::Connects);
            ASSERT_EQ(Store().LoadDocument(kSmallDocument), KES::eOk);
            EXPECT_NE(Store().SaveWork(), KES::eOk);
        }
        EXPECT_EQ(ShownSecret(form, Store().GetLastError()), "") << Store().GetLastError();
        Store().Close();
        EXPECT_EQ(Entries(work), std::set<std::string>());
    }
}

// Paths stay files, however much they hold of what an address may hold.
TEST_F(StoreAddressTest, PathsStayFiles) {
    for (const char* path :
         {"store.db", "/tmp/a b/store.db", "./postgresql:office", "my=store.db",
          "dir/user=alice.db", "backup dbname", "host", "库/材料.db", "./dbname=office"}) {
        EXPECT_FALSE(kesdpm::IsServerStore(path)) << path;
        EXPECT_EQ(kesdpm::ShownLocation(path), path);
        EXPECT_EQ(kesdpm::WithoutPasswords(std::string("at ") + path, path),
                  std::string("at ") + path);
    }
}

// What is shown of an address is what libpq read of it, the password left out.
TEST_F(StoreAddressTest, TheShownAddressIsWhatLibpqRead) {
    const struct {
        const char* address;
        const char* shown;
    } cases[] = {
        {"postgresql://alice:Tr?cky@db.office:5433/office?connect_timeout=3",
         "postgresql://alice:***@db.office:5433/office?connect_timeout=3"},
        {"dbname=office user=alice password=s3cret host=/run/postgresql",
         "postgresql://alice:***@/office?host=/run/postgresql"},
        {"postgres:///office?host=/tmp/x&options=-c%20search_path%3Dmaterials",
         "postgresql:///office?host=/tmp/x&options=-c%20search_path%3Dmaterials"},
        {"postgresql://al%40ce@h1,h2/of%20fice",
         "postgresql://al%40ce@/of%20fice?host=h1,h2&port=,"},
        {"postgresql://[::1]:5432/office", "postgresql:///office?host=::1&port=5432"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(kesdpm::ShownLocation(each.address), each.shown) << each.address;
}

}  // namespace
}  // namespace storetest
