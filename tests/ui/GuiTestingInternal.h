#pragma once
// Set up by the GUI test main.

namespace kes::testing {
void InstallHooks();
void RemoveHooks();
}  // namespace kes::testing
