#include "base/bounded_text.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

bool CopyBounded(wchar_t* dst, std::size_t capacity, const wchar_t* src) noexcept
{
    if (dst == nullptr || capacity == 0) return false;
    dst[0] = L'\0';
    if (src == nullptr) return false;
    const std::size_t len = BoundedLength(src, capacity);
    if (len >= capacity) return false;
    std::wmemcpy(dst, src, len);
    dst[len] = L'\0';
    return true;
}

bool JoinBounded(wchar_t* dst, std::size_t capacity, const wchar_t* first, const wchar_t* second) noexcept
{
    if (dst == nullptr || capacity == 0) return false;
    dst[0] = L'\0';
    if (first == nullptr || second == nullptr) return false;
    const std::size_t a = BoundedLength(first, capacity);
    const std::size_t b = BoundedLength(second, capacity);
    if (a + b >= capacity) return false;
    std::wmemcpy(dst, first, a);
    std::wmemcpy(dst + a, second, b);
    dst[a + b] = L'\0';
    return true;
}

// The one printf-style formatter of bounded text: its arguments go to _vsnwprintf as they came, and a parameter
// pack would end in the same C call with nothing more checked.
// NOLINTNEXTLINE(cert-dcl50-cpp): variadic on purpose, see above
bool FormatBounded(wchar_t* dst, std::size_t capacity, const wchar_t* format, ...) noexcept
{
    if (dst == nullptr || capacity == 0) return false;
    dst[0] = L'\0';
    if (format == nullptr) return false;
    va_list args;
    va_start(args, format);
    // A negative result, or exactly capacity, means the text plus terminator do not fit.
#ifdef _WIN32
    const int written = _vsnwprintf(dst, capacity, format, args);
#else
    const int written = std::vswprintf(dst, capacity, format, args);
#endif
    va_end(args);
    if (written < 0 || static_cast<std::size_t>(written) >= capacity) {
        dst[0] = L'\0';
        return false;
    }
    dst[written] = L'\0';
    return true;
}

std::size_t BoundedLength(const wchar_t* text, std::size_t capacity) noexcept
{
    if (text == nullptr) return 0;
    std::size_t n = 0;
    while (n < capacity && text[n] != L'\0') ++n;
    return n;
}
