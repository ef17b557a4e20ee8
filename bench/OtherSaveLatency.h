#pragma once
// (n): how long after another process's commit a host's lookup shows what it saved. The
// host is this process with the store open and no unsaved work, asking its drop-down list
// every 10 ms as a timer would; the other process is a child that opens the same store,
// adds a material and saves, and tells the moment its save returned. The trials start at
// moments spread over the store's 250 ms between looks.

#include <string>
#include <vector>

namespace bench {

// The seconds from each trial's commit to the first lookup showing it; the store is open
// here at `store` when called. Empty, with a message on standard error, when a trial failed.
std::vector<double> OtherSaveLatencies(const std::string& store, int trials);

}  // namespace bench
