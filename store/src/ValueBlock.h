#pragma once
// A serial record's values in one allocation: a header, `count` slots (a column and where
// its text ends), then the texts, UTF-16, one after another, in the order first set. A
// block never changes once it is filled: a record that changes a value takes a new block,
// so that snapshots handed out earlier (CKesDPMValueSnapshot) keep what they saw.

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
        std::uint32_t end;  // in text units
    };

    // A block with one reference, slots and text left to be filled by the maker.
    static ValueBlock* Make(std::uint32_t count, std::uint32_t textUnits) {
        void* memory = ::operator new(SizeFor(count, textUnits));
        return new (memory) ValueBlock(count, textUnits);
    }

    void AddRef() const noexcept { m_nRefs.fetch_add(1, std::memory_order_relaxed); }
    void Release() const noexcept {
        if (m_nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            this->~ValueBlock();
            ::operator delete(const_cast<ValueBlock*>(this));
        }
    }

    std::uint32_t Count() const { return m_nCount; }
    std::uint32_t TextUnits() const { return m_nTextUnits; }
    const Slot* Slots() const { return reinterpret_cast<const Slot*>(this + 1); }
    Slot* Slots() { return reinterpret_cast<Slot*>(this + 1); }
    const char16_t* Text() const { return reinterpret_cast<const char16_t*>(Slots() + m_nCount); }
    char16_t* Text() { return reinterpret_cast<char16_t*>(Slots() + m_nCount); }

    std::u16string_view ValueAt(std::uint32_t index) const {
        const std::uint32_t begin = index == 0 ? 0 : Slots()[index - 1].end;
        return {Text() + begin, Slots()[index].end - begin};
    }
    // The slot of a column, or -1.
    int Find(int column) const {
        const Slot* slots = Slots();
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

    // A new block (one reference): `base` with the text of `column` replaced, or appended
    // when `base` (which may be null) does not hold the column.
    static ValueBlock* With(const ValueBlock* base, int column, std::u16string_view text) {
        const std::uint32_t count = base != nullptr ? base->m_nCount : 0;
        const int slot = base != nullptr ? base->Find(column) : -1;
        if (slot < 0) {
            ValueBlock* block = Make(count + 1, (base != nullptr ? base->m_nTextUnits : 0) +
                                                    static_cast<std::uint32_t>(text.size()));
            if (base != nullptr) {
                std::memcpy(block->Slots(), base->Slots(), count * sizeof(Slot));
                std::memcpy(block->Text(), base->Text(), base->m_nTextUnits * sizeof(char16_t));
            }
            std::memcpy(block->Text() + block->m_nTextUnits - text.size(), text.data(),
                        text.size() * sizeof(char16_t));
            block->Slots()[count] = {column, block->m_nTextUnits};
            return block;
        }
        const auto index = static_cast<std::uint32_t>(slot);
        const std::u16string_view old = base->ValueAt(index);
        const std::uint32_t units =
            base->m_nTextUnits - static_cast<std::uint32_t>(old.size()) + static_cast<std::uint32_t>(text.size());
        ValueBlock* block = Make(count, units);
        const std::uint32_t begin = index == 0 ? 0 : base->Slots()[index - 1].end;
        const std::uint32_t oldEnd = base->Slots()[index].end;
        char16_t* out = block->Text();
        std::memcpy(out, base->Text(), begin * sizeof(char16_t));
        std::memcpy(out + begin, text.data(), text.size() * sizeof(char16_t));
        std::memcpy(out + begin + text.size(), base->Text() + oldEnd,
                    (base->m_nTextUnits - oldEnd) * sizeof(char16_t));
        const Slot* from = base->Slots();
        Slot* to = block->Slots();
        for (std::uint32_t i = 0; i < count; ++i) {
            to[i].column = from[i].column;
            to[i].end = i < index ? from[i].end
                                  : from[i].end - static_cast<std::uint32_t>(old.size()) +
                                        static_cast<std::uint32_t>(text.size());
        }
        return block;
    }

private:
    ValueBlock(std::uint32_t count, std::uint32_t textUnits) : m_nCount(count), m_nTextUnits(textUnits) {}
    ~ValueBlock() = default;

    static std::size_t SizeFor(std::uint32_t count, std::uint32_t textUnits) {
        return sizeof(ValueBlock) + count * sizeof(Slot) + textUnits * sizeof(char16_t);
    }

    mutable std::atomic<int> m_nRefs{1};
    std::uint32_t m_nCount;
    std::uint32_t m_nTextUnits;
    std::uint32_t m_nPadding = 0;  // keeps the slots 8-byte aligned after the header
};

static_assert(sizeof(ValueBlock) % alignof(ValueBlock::Slot) == 0);

}  // namespace kesdpm
