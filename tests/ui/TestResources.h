#pragma once
// A resource table of the tests' own, with templates that the module does not have.

#include "kes/ui/Resources.h"
#include "kes/ui/GlobalWinTypes.h"

namespace kes::testing {

constexpr UINT IDD_TEST_PLAIN = 900;  // pop-up with OK and Cancel only
constexpr UINT IDD_TEST_CHILD = 901;  // child template with one button
constexpr UINT IDC_TEST_CHILD_BUTTON = 9011;

const kes::ui::ResourceTable& TestResources();

}  // namespace kes::testing
