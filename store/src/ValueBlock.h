#pragma once
// A serial record's texts in one allocation: a header, `count` slots (a column and where
// its text ends), the GUID, then the value texts, UTF-16, one after another, in the order
// first set. A block never changes once it is filled: a record that changes a value takes
// a new block, so that snapshots handed out earlier (CKesDPMValueSnapshot) keep what they
// saw.
// A store holds a block per record, and nearly every one has columns and texts that fit in
// 16 bits each: such a block keeps its slots in 4 bytes each instead of 8.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

namespace kesdpm {

class ValueBlock {
public:
    struct Slot {
        std::int32_t column;
        std::uint32_t end;  // in text units, from the first value text
    };

    // A block with one reference, the GUID and `count` slots, slotAt(i) giving each (in
    // order of their ends, the last at `textUnits`); the value texts are left to the maker
    // to fill.
    template <typename SlotAt>
    static ValueBlock* Make(std::u16string_view guid, std::uint32_t count, std::uint32_t textUnits,
                            SlotAt slotAt) {
        // Every record of a file comes through here at its open: one pass without a branch
        // (a negative column has its high bits set, so it is never narrow).
        std::uint32_t bits = textUnits;
        for (std::uint32_t i = 0; i < count; ++i) {
            const Slot slot = slotAt(i);
            bits |= static_cast<std::uint32_t>(slot.column) | slot.end;
        }
        const bool narrow = bits <= kNarrowMax;
        const auto guidUnits = static_cast<std::uint32_t>(guid.size());
        const std::size_t slotBytes = narrow ? sizeof(NarrowSlot) : sizeof(Slot);
        void* memory = ::operator new(sizeof(ValueBlock) + count * slotBytes +
                                      (std::size_t{guidUnits} + textUnits) * sizeof(char16_t));
        auto* block = new (memory) ValueBlock(count, textUnits, guidUnits, narrow);
        if (narrow) {
            auto* slots = reinterpret_cast<NarrowSlot*>(block + 1);
            for (std::uint32_t i = 0; i < count; ++i) {
                const Slot slot = slotAt(i);
                slots[i] = {static_cast<std::uint16_t>(slot.column),
                            static_cast<std::uint16_t>(slot.end)};
            }
        } else {
            auto* slots = reinterpret_cast<Slot*>(block + 1);
            for (std::uint32_t i = 0; i < count; ++i) slots[i] = slotAt(i);
        }
        std::memcpy(block->Guid(), guid.data(), guid.size() * sizeof(char16_t));
        return block;
    }

    // Counted atomically: lookups on several threads take references to the same blocks
    // (each catalogue snapshots the records it shows). Taking one needs no ordering; the
    // last release must see every use of the block before it is freed.
    void AddRef() const noexcept { m_nRefs.fetch_add(1, std::memory_order_relaxed); }
    void Release() const noexcept {
        if (m_nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            this->~ValueBlock();
            ::operator delete(const_cast<ValueBlock*>(this));
        }
    }

    std::uint32_t Count() const { return m_nCount; }
    std::uint32_t TextUnits() const { return m_nTextUnits; }
    Slot SlotAt(std::uint32_t index) const {
        if (m_bNarrow) {
            const NarrowSlot& slot = NarrowSlots()[index];
            return {slot.column, slot.end};
        }
        return WideSlots()[index];
    }
    std::int32_t ColumnAt(std::uint32_t index) const {
        return m_bNarrow ? NarrowSlots()[index].column : WideSlots()[index].column;
    }
    std::uint32_t EndAt(std::uint32_t index) const {
        return m_bNarrow ? NarrowSlots()[index].end : WideSlots()[index].end;
    }
    std::u16string_view GuidView() const {
        return {reinterpret_cast<const char16_t*>(SlotsEnd()), m_nGuidUnits};
    }
    const char16_t* Text() const { return GuidView().data() + m_nGuidUnits; }
    char16_t* Text() { return Guid() + m_nGuidUnits; }

    std::u16string_view ValueAt(std::uint32_t index) const {
        const std::uint32_t begin = index == 0 ? 0 : EndAt(index - 1);
        return {Text() + begin, EndAt(index) - begin};
    }
    // The slot of a column, or -1.
    int Find(int column) const {
        if (m_bNarrow) {
            if (column < 0 || column > static_cast<int>(kNarrowMax)) return -1;
            const NarrowSlot* slots = NarrowSlots();
            for (std::uint32_t i = 0; i < m_nCount; ++i) {
                if (slots[i].column == column) return static_cast<int>(i);
            }
            return -1;
        }
        const Slot* slots = WideSlots();
        for (std::uint32_t i = 0; i < m_nCount; ++i) {
            if (slots[i].column == column) return static_cast<int>(i);
        }
        return -1;
    }
    // Empty for a column the block does not hold; a null block holds none.
    static std::u16string_view ValueOf(const ValueBlock* block, int column) {
        if (block == nullptr) return {};
        const int slot = block->Find(column);
        return slot < 0 ? std::u16string_view() : block->ValueAt(static_cast<std::uint32_t>(slot));
    }

    // A new block (one reference) with the GUID and values of `base` (which may be null:
    // no GUID, no values), the text of `column` replaced, or appended when `base` does not
    // hold the column.
    static ValueBlock* With(const ValueBlock* base, int column, std::u16string_view text) {
        const std::u16string_view guid = base != nullptr ? base->GuidView() : std::u16string_view();
        const std::uint32_t count = base != nullptr ? base->m_nCount : 0;
        const std::uint32_t baseUnits = base != nullptr ? base->m_nTextUnits : 0;
        const int slot = base != nullptr ? base->Find(column) : -1;
        const auto units = static_cast<std::uint32_t>(text.size());
        if (slot < 0) {
            ValueBlock* block =
                Make(guid, count + 1, baseUnits + units, [&](std::uint32_t i) -> Slot {
                    return i < count ? base->SlotAt(i) : Slot{column, baseUnits + units};
                });
            if (base != nullptr) {
                std::memcpy(block->Text(), base->Text(), baseUnits * sizeof(char16_t));
            }
            std::memcpy(block->Text() + baseUnits, text.data(), units * sizeof(char16_t));
            return block;
        }
        const auto index = static_cast<std::uint32_t>(slot);
        const auto oldUnits = static_cast<std::uint32_t>(base->ValueAt(index).size());
        ValueBlock* block =
            Make(guid, count, baseUnits - oldUnits + units, [&](std::uint32_t i) -> Slot {
                const Slot from = base->SlotAt(i);
                return {from.column, i < index ? from.end : from.end - oldUnits + units};
            });
        const std::uint32_t begin = index == 0 ? 0 : base->EndAt(index - 1);
        const std::uint32_t oldEnd = base->EndAt(index);
        char16_t* out = block->Text();
        std::memcpy(out, base->Text(), begin * sizeof(char16_t));
        std::memcpy(out + begin, text.data(), units * sizeof(char16_t));
        std::memcpy(out + begin + units, base->Text() + oldEnd,
                    (baseUnits - oldEnd) * sizeof(char16_t));
        return block;
    }

    // A new block (one reference) with the values of `base` (which may be null) and `guid`.
    static ValueBlock* WithGuid(const ValueBlock* base, std::u16string_view guid) {
        const std::uint32_t count = base != nullptr ? base->m_nCount : 0;
        const std::uint32_t units = base != nullptr ? base->m_nTextUnits : 0;
        ValueBlock* block =
            Make(guid, count, units, [&](std::uint32_t i) { return base->SlotAt(i); });
        if (base != nullptr) std::memcpy(block->Text(), base->Text(), units * sizeof(char16_t));
        return block;
    }

private:
    // Columns and text ends up to this fit a narrow slot.
    static constexpr std::uint32_t kNarrowMax = 0xFFFF;
    struct NarrowSlot {
        std::uint16_t column;
        std::uint16_t end;
    };

    ValueBlock(std::uint32_t count, std::uint32_t textUnits, std::uint32_t guidUnits, bool narrow)
        : m_nCount(count),
          m_nTextUnits(textUnits),
          m_nGuidUnits(guidUnits & 0x7FFFFFFFu),  // a GUID's text is far shorter
          m_bNarrow(narrow ? 1u : 0u) {}
    ~ValueBlock() = default;

    const Slot* WideSlots() const { return reinterpret_cast<const Slot*>(this + 1); }
    const NarrowSlot* NarrowSlots() const { return reinterpret_cast<const NarrowSlot*>(this + 1); }
    const unsigned char* SlotsEnd() const {
        return reinterpret_cast<const unsigned char*>(this + 1) +
               std::size_t{m_nCount} * (m_bNarrow ? sizeof(NarrowSlot) : sizeof(Slot));
    }
    char16_t* Guid() { return reinterpret_cast<char16_t*>(const_cast<unsigned char*>(SlotsEnd())); }

    mutable std::atomic<std::int32_t> m_nRefs{1};
    std::uint32_t m_nCount;
    std::uint32_t m_nTextUnits;
    std::uint32_t m_nGuidUnits : 31;
    std::uint32_t m_bNarrow : 1;
};

// The slots follow the header directly.
static_assert(sizeof(ValueBlock) % alignof(ValueBlock::Slot) == 0);
static_assert(sizeof(ValueBlock) == 16);

}  // namespace kesdpm
