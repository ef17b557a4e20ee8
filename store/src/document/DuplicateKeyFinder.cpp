#include "document/DuplicateKeyFinder.h"

#include <algorithm>

namespace kesdpm::docformat {

// Most objects of a store document have a handful of members, for which a scan is
// cheapest; a large one gets a hash set, so that no document takes quadratic time.
bool DuplicateKeyFinder::IsKnown(Frame& frame, const std::string& name) {
    constexpr std::size_t kScanned = 16;
    if (frame.keys.size() < kScanned) {
        return std::find(frame.keys.begin(), frame.keys.end(), name) != frame.keys.end();
    }
    if (frame.index.empty()) frame.index.insert(frame.keys.begin(), frame.keys.end());
    return frame.index.count(name) != 0;
}

bool DuplicateKeyFinder::Element() {
    if (m_depth > 0 && m_frames[m_depth - 1].isArray) ++m_frames[m_depth - 1].elements;
    return true;
}

bool DuplicateKeyFinder::Push(bool isArray) {
    Element();
    // Frames are reused, so that their key lists keep what they allocated.
    if (m_depth == m_frames.size()) m_frames.emplace_back();
    Frame& frame = m_frames[m_depth++];
    frame.isArray = isArray;
    frame.elements = 0;
    frame.keys.clear();
    frame.index.clear();
    return true;
}

bool DuplicateKeyFinder::Pop() {
    --m_depth;
    return true;
}

// Where the innermost open object is, as the reader says it: libraries[1].dpds[0], or
// values["12"] below a record.
std::string DuplicateKeyFinder::Place() const {
    std::string place;
    const std::string* pParentKey = nullptr;  // the member of an object the frame is in
    for (std::size_t i = 0; i + 1 < m_depth; ++i) {
        const Frame& frame = m_frames[i];
        if (frame.isArray) {
            place += "[" + std::to_string(frame.elements - 1) + "]";
            pParentKey = nullptr;
            continue;
        }
        const std::string& key = frame.keys.back();
        if (pParentKey != nullptr && *pParentKey == "values") {
            place += "[" + Quote(key) + "]";
        } else {
            place += (place.empty() ? "" : ".") + key;
        }
        pParentKey = &key;
    }
    return place.empty() ? "document" : place;
}

}  // namespace kesdpm::docformat
