/*
 * Turns a record's value block into column bytes and back. EncodeBlock writes them, with 8 bytes a
 * slot whether or not the block in memory keeps narrow ones, and ValuesReadable checks that the
 * count, the ends and the size agree. Both decoding functions take their offsets from the bytes
 * themselves and so depend on that check: ColumnText runs it first, while DecodeReadableValues
 * leaves it to its caller.
 */
#include "ValueCodec.h"

#include <bit>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>

#include "StoreAccess.h"
#include "ValueBlock.h"

namespace kesdpm {
namespace {

void PutU32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

std::uint32_t GetU32(const unsigned char* p) {
    // One load on a little-endian machine, where the shifts below are not always merged.
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t value;
        // Copied rather than read through a cast pointer, since p may have any alignment.
        std::memcpy(&value, p, sizeof value);
        return value;
    }
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would not
    // fit after a shift by 24.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

void EncodeValues(const CKesDPM_DPD_Serial& serial, std::vector<unsigned char>& out) {
    EncodeBlock(StoreAccess::Values(serial), out);
}

// A null block is written like an empty one, as four zero bytes. Texts "ab" and "c" in two columns
// give the ends 2 and 3 and 4 + 16 + 6 = 26 bytes.
void EncodeBlock(const ValueBlock* block, std::vector<unsigned char>& out) {
    const std::uint32_t count = block != nullptr ? block->Count() : 0;
    const std::uint32_t units = block != nullptr ? block->TextUnits() : 0;
    out.clear();
    // The exact final size, so the pushes below never reallocate.
    out.reserve(4 + std::size_t{count} * 8 + std::size_t{units} * 2);
    PutU32(out, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        PutU32(out, static_cast<std::uint32_t>(block->ColumnAt(i)));
        PutU32(out, block->EndAt(i));
    }
    for (std::uint32_t i = 0; i < units; ++i) {
        const char16_t unit = block->Text()[i];
        out.push_back(static_cast<unsigned char>(unit & 0xFF));
        out.push_back(static_cast<unsigned char>(unit >> 8));
    }
}

bool ValuesReadable(const unsigned char* bytes, std::size_t size) {
    if (size < 4 || bytes == nullptr) return false;
    const std::uint32_t count = GetU32(bytes);
    // Dividing the size keeps a huge count from wrapping a product, and the subtraction below from
    // going under zero.
    if ((size - 4) / 8 < count) return false;
    const std::size_t textBytes = size - 4 - std::size_t{count} * 8;
    if (textBytes % 2 != 0) return false;
    const std::size_t textUnits = textBytes / 2;
    // Ends are 32 bits wide, and DecodeReadableValues narrows this same number to 32 bits.
    if (textUnits > UINT32_MAX) return false;
    const unsigned char* p = bytes + 4;
    // Ends in order, the last at the end of the texts, so none past it; without a branch per
    // slot, since every record of a file is asked this at its open.
    std::uint32_t previous = 0;
    bool ordered = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t end = GetU32(p + 8 * std::size_t{i} + 4);
        // Equal ends pass: they are an empty text.
        ordered &= end >= previous;
        previous = end;
    }
    // With no slots previous stays 0, so a count of 0 is accepted only when no text follows it.
    return ordered && previous == textUnits;
}

std::u16string ColumnText(const unsigned char* bytes, std::size_t size, int column) {
    // From here on begin <= end holds and each end lies within the texts, so the loops need no
    // bounds checks.
    if (!ValuesReadable(bytes, size)) return {};
    const std::uint32_t count = GetU32(bytes);
    const unsigned char* slots = bytes + 4;
    const unsigned char* text = slots + std::size_t{count} * 8;
    std::uint32_t begin = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t end = GetU32(slots + 8 * std::size_t{i} + 4);
        // The first slot with the column wins, and the cast brings a negative column back. A
        // column with an empty text gives the same result as a missing one.
        if (static_cast<std::int32_t>(GetU32(slots + 8 * std::size_t{i})) == column) {
            std::u16string value(end - begin, u'\0');
            for (std::uint32_t u = begin; u < end; ++u) {
                value[u - begin] = static_cast<char16_t>(text[2 * std::size_t{u}] |
                                                         text[2 * std::size_t{u} + 1] << 8);
            }
            return value;
        }
        begin = end;
    }
    return {};
}

// Sizes are computed from the count unchecked. The assert is gone in an NDEBUG build, where
// unchecked bytes could make textBytes wrap and the copy run past the input.
void DecodeReadableValues(const unsigned char* bytes, std::size_t size, std::u16string_view guid,
                          CKesDPM_DPD_Serial& serial) {
    assert(ValuesReadable(bytes, size));
    const std::uint32_t count = GetU32(bytes);
    const std::size_t textBytes = size - 4 - std::size_t{count} * 8;
    const std::size_t textUnits = textBytes / 2;
    const unsigned char* p = bytes + 4;
    ValueBlock* block =
        ValueBlock::Make(guid, count, static_cast<std::uint32_t>(textUnits), [p](std::uint32_t i) {
            // Make asks for each slot twice, first to choose the slot width and then to store it,
            // so this must give the same answer both times.
            return ValueBlock::Slot{static_cast<std::int32_t>(GetU32(p + 8 * std::size_t{i})),
                                    GetU32(p + 8 * std::size_t{i} + 4)};
        });
    const unsigned char* text = p + std::size_t{count} * 8;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(block->Text(), text, textBytes);
    } else {
        for (std::size_t i = 0; i < textUnits; ++i) {
            block->Text()[i] = static_cast<char16_t>(text[2 * i] | text[2 * i + 1] << 8);
        }
    }
    // Handed over only once the texts are in, because a filled block is not changed again.
    StoreAccess::SetValues(serial, block);
}

}  // namespace kesdpm
