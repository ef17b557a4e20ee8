// The materials file reader against any bytes, and the merge of what it accepts. A file is
// refused with one line of UTF-8, or read whole: then it writes and reads back to the same
// text, and merges as the merge promises (ExchangeFuzzing.h), under a policy the input's
// length picks.

#include <cstddef>
#include <cstdint>

#include "ExchangeFuzzing.h"
#include "kesmaterial/exchange/MaterialsJson.h"

using kesfuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    kesmaterial::exchange::MaterialsFile file;
    std::string error;
    if (!kesmaterial::exchange::ReadMaterialsJson(input, file, error)) {
        kesfuzz::RequireMessage(error, "a refused file gets one line of text");
        Require(file.types.empty(), "a refused file gives nothing");
        return 0;
    }
    Require(kesfuzz::IsUtf8(input), "only UTF-8 is accepted", input);
    const std::string text = kesmaterial::exchange::WriteMaterialsJson(file);
    kesmaterial::exchange::MaterialsFile back;
    Require(kesmaterial::exchange::ReadMaterialsJson(text, back, error), "a written file reads",
            error);
    Require(kesmaterial::exchange::WriteMaterialsJson(back) == text,
            "a written file reads back the same");
    kesfuzz::CheckMerge(file, static_cast<std::uint8_t>(size));
    return 0;
}
