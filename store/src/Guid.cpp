#include "Guid.h"

#include <uuid/uuid.h>

namespace kesdpm {

std::u16string NewGuid() {
    uuid_t uuid;
    uuid_generate_random(uuid);
    char text[37];
    uuid_unparse_lower(uuid, text);
    return std::u16string(text, text + 36);
}

}  // namespace kesdpm
