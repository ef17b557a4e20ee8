#include "Guid.h"

#include <pthread.h>
#include <sys/random.h>
#include <uuid/uuid.h>

#include <cstddef>
#include <cstring>

namespace kesdpm {
namespace {

// Random bytes for many GUIDs from one system call: uuid_generate_random asks the kernel
// (and for the process id) once per GUID, which was a fifth of an import of 10,000 new
// materials (bench/README.md, (g)).
class RandomPool {
public:
    // 16 random bytes, or false when the kernel gives none.
    bool Take(unsigned char* out) {
        if (m_nUsed + 16 > sizeof m_bytes) {
            std::size_t filled = 0;
            while (filled < sizeof m_bytes) {
                const ssize_t got = getrandom(m_bytes + filled, sizeof m_bytes - filled, 0);
                if (got <= 0) return false;
                filled += static_cast<std::size_t>(got);
            }
            m_nUsed = 0;
        }
        std::memcpy(out, m_bytes + m_nUsed, 16);
        // What was handed out is not kept.
        std::memset(m_bytes + m_nUsed, 0, 16);
        m_nUsed += 16;
        return true;
    }

    static RandomPool& Pool() {
        // A child of fork must not hand out the GUIDs its parent will.
        static const int registered =
            pthread_atfork(nullptr, nullptr, [] { Pool().m_nUsed = sizeof m_bytes; });
        (void)registered;
        // The store is changed from one thread at a time, but a host may make records on
        // several; each thread draws from its own pool.
        thread_local RandomPool pool;
        return pool;
    }

private:
    unsigned char m_bytes[4096] = {};
    std::size_t m_nUsed = sizeof m_bytes;
};

}  // namespace

std::u16string NewGuid() {
    uuid_t uuid;
    if (RandomPool::Pool().Take(uuid)) {
        // A version 4 (random) GUID of the RFC 4122 variant, as uuid_generate_random makes.
        uuid[6] = static_cast<unsigned char>((uuid[6] & 0x0F) | 0x40);
        uuid[8] = static_cast<unsigned char>((uuid[8] & 0x3F) | 0x80);
    } else {
        uuid_generate_random(uuid);
    }
    char text[37];
    uuid_unparse_lower(uuid, text);
    return std::u16string(text, text + 36);
}

}  // namespace kesdpm
