#pragma once
// A store that kesmaterial made with the standard catalogue, on the backend the test's
// parameter names: "file" (a file in the test's folder) or "server" (a schema of its own on
// the tests' server, skipped where none runs). This process starts with no store open.

#include <string>
#include <vector>

#include "ReliabilityFixture.h"

namespace reliability {

class BothBackendsTest : public ReliabilityTest, public ::testing::WithParamInterface<std::string> {
protected:
    // `schemaPrefix` names the server schemas of the suite, so that a left-over schema tells
    // which suite made it.
    explicit BothBackendsTest(std::string schemaPrefix) : m_schemaPrefix(std::move(schemaPrefix)) {}

    void SetUp() override;
    void TearDown() override;

    bool OnServer() const { return GetParam() == "server"; }
    // `kesmaterial new TYPE VALUES...`: the new material's GUID.
    std::string New(const std::string& type, const std::vector<std::string>& values = {});

    std::string m_store;

private:
    std::string m_schemaPrefix;
};

// The backends' names as the suites' parameters, and as the tests' names show them.
#define KES_BOTH_BACKENDS(Suite)                              \
    INSTANTIATE_TEST_SUITE_P(                                 \
        Backends, Suite, ::testing::Values("file", "server"), \
        [](const ::testing::TestParamInfo<std::string>& test) { return test.param; })

}  // namespace reliability
