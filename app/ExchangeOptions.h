#pragma once
// The options of export and import, wherever they stand among the arguments.

#include <optional>
#include <string>
#include <vector>

#include "kesmaterial/exchange/MaterialsMerge.h"

namespace kesmaterial {

struct ExchangeOptions {
    bool bCsv = false;
    bool bDryRun = false;
    std::vector<std::string> types;  // --type NAME, in the order given
    exchange::ConflictPolicy ePolicy = exchange::ConflictPolicy::Fail;
    std::vector<std::string> files;  // everything else; "-" is a file too
};

// Reads the arguments; `bImport` allows --dry-run and --on-conflict. Empty, with `problem`
// set, for an unknown option or one without its value.
std::optional<ExchangeOptions> ParseExchangeOptions(const std::vector<std::string>& arguments,
                                                    bool bImport, std::string& problem);

}  // namespace kesmaterial
