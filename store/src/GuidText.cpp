#include "kesdpm/GuidText.h"

#include <string>

namespace kesdpm {

bool CanonicalGuid(const CString& text, CString& canonical) {
    // Read on the UTF-16 text itself: an import asks it of every GUID of the file, and a trip
    // through UTF-8 and libuuid cost more than the rest of each look.
    std::u16string_view guid = text.str();
    if (guid.size() == 38 && guid.front() == u'{' && guid.back() == u'}') guid = guid.substr(1, 36);
    if (guid.size() != 36) return false;
    std::u16string lower(guid);
    for (std::size_t i = 0; i < lower.size(); ++i) {
        char16_t& c = lower[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') return false;
        } else if (c >= u'A' && c <= u'F') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
            return false;
        }
    }
    canonical = CString(std::move(lower));
    return true;
}

}  // namespace kesdpm
