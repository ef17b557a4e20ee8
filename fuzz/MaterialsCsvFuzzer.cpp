// The CSV reader of one type (风管管材) against any bytes, and the merge of what it accepts.
// A file is refused with one line of UTF-8 naming its row (or, in no encoding we read, the
// whole file), or read whole and merged as the
// merge promises (ExchangeFuzzing.h), under a policy the input's length picks.

#include <cstddef>
#include <cstdint>

#include "ExchangeFuzzing.h"
#include "kesmaterial/exchange/MaterialsCsv.h"

using kesfuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    kesfuzz::LoadBaseline();
    kesmaterial::exchange::MaterialsFile file;
    file.types.emplace_back();
    std::string error;
    {
        CMaterialManage manage;
        Require(manage.Init(), "the baseline has a catalogue");
        CMaterialTypeItem* pDuct = manage.GetItemSetByType(u"风管管材");
        Require(pDuct != nullptr, "the baseline has 风管管材");
        if (!kesmaterial::exchange::ReadMaterialsCsv(input, *pDuct, file.types.back(), error)) {
            kesfuzz::RequireMessage(error, "a refused file gets one line of text");
            // A file in no encoding we read is refused as a whole.
            Require(error.rfind("row ", 0) == 0 || error.rfind("the file is neither", 0) == 0,
                    "the error names the row", error);
            return 0;
        }
    }
    kesfuzz::CheckMerge(file, static_cast<std::uint8_t>(size));
    return 0;
}
