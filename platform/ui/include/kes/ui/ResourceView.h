#pragma once
// A read-only view of a resource table's array (a dialog's items, an image's lines): a
// pointer and a count, made from a built-in array or a std::array, as std::span is in C++20,
// so that the resource headers compile in C++17 as well.

#include <array>
#include <cstddef>
#include <type_traits>

namespace kes::ui {

template <typename T>
class ResourceView {
public:
    constexpr ResourceView() noexcept = default;
    constexpr ResourceView(T* pFirst, std::size_t nCount) noexcept
        : m_pFirst(pFirst), m_nCount(nCount) {}
    template <typename U, std::size_t N, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    constexpr ResourceView(U (&items)[N]) noexcept  // NOLINT: converts as std::span does
        : m_pFirst(items), m_nCount(N) {}
    template <typename U, std::size_t N,
              typename = std::enable_if_t<std::is_convertible_v<const U*, T*>>>
    constexpr ResourceView(const std::array<U, N>& items) noexcept  // NOLINT: as std::span
        : m_pFirst(items.data()), m_nCount(N) {}

    constexpr T* data() const noexcept { return m_pFirst; }
    constexpr std::size_t size() const noexcept { return m_nCount; }
    constexpr bool empty() const noexcept { return m_nCount == 0; }
    constexpr T* begin() const noexcept { return m_pFirst; }
    constexpr T* end() const noexcept { return m_pFirst + m_nCount; }
    constexpr T& operator[](std::size_t i) const noexcept { return m_pFirst[i]; }

private:
    T* m_pFirst = nullptr;
    std::size_t m_nCount = 0;
};

}  // namespace kes::ui
