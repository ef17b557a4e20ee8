#include "kesdpm/GuidText.h"

#include <uuid/uuid.h>

#include <string>

namespace kesdpm {

bool CanonicalGuid(const CString& text, CString& canonical) {
    std::string utf8 = text.ToUtf8();
    if (utf8.size() == 38 && utf8.front() == '{' && utf8.back() == '}') utf8 = utf8.substr(1, 36);
    uuid_t uuid;
    // uuid_parse takes exactly the 36 characters with their four hyphens.
    if (utf8.size() != 36 || uuid_parse(utf8.c_str(), uuid) != 0) return false;
    char lower[37];
    uuid_unparse_lower(uuid, lower);
    canonical = CString::FromUtf8(lower);
    return true;
}

}  // namespace kesdpm
