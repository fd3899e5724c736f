#pragma once
// The program's fixed text buffers hold 260 characters with the terminator. A text that does not fit
// fails the operation and leaves the destination empty; nothing is ever cut silently.
#include <cstddef>
#include <string>

using WideString = std::wstring;

inline constexpr std::size_t kTextCapacity = 260;

[[nodiscard]] bool CopyBounded(wchar_t* dst, std::size_t capacity, const wchar_t* src) noexcept;
[[nodiscard]] bool JoinBounded(wchar_t* dst, std::size_t capacity, const wchar_t* first,
                               const wchar_t* second) noexcept;
[[nodiscard]] bool FormatBounded(wchar_t* dst, std::size_t capacity, const wchar_t* format, ...) noexcept;

template <std::size_t N>
[[nodiscard]] bool CopyBounded(wchar_t (&dst)[N], const wchar_t* src) noexcept
{
    return CopyBounded(dst, N, src);
}
template <std::size_t N>
[[nodiscard]] bool JoinBounded(wchar_t (&dst)[N], const wchar_t* first, const wchar_t* second) noexcept
{
    return JoinBounded(dst, N, first, second);
}

// Length of a text of at most `capacity` characters; a null text has length 0.
std::size_t BoundedLength(const wchar_t* text, std::size_t capacity) noexcept;
