/*
 * Reads the separator list and cuts up paths and names on plain character buffers, without
 * allocating. SeparatorList is filled once by its constructor and then used up in order: m_index
 * moves on only when a slot matches, so one list serves one pass over the menu. The free functions
 * keep no state and accept null.
 */
#include "frame/menu_text.h"

#include <cerrno>
#include <cwchar>

namespace {

// Copies [begin, end) into out, keeping at most capacity - 1 characters; false when it had to cut.
template <std::size_t N>
bool CopyPart(wchar_t (&out)[N], const wchar_t* begin, const wchar_t* end) noexcept
{
    std::size_t n = static_cast<std::size_t>(end - begin);
    const bool whole = n <= N - 1;
    if (!whole) n = N - 1;
    std::wmemcpy(out, begin, n);
    out[n] = L'\0';
    return whole;
}

bool IsPathSeparator(wchar_t c) noexcept
{
    return c == L'\\' || c == L'/';
}

}  // namespace

SeparatorList::SeparatorList(const wchar_t* text) noexcept
{
    wchar_t buffer[kTextCapacity];
    if (!CopyBounded(buffer, text)) return;
    wchar_t* piece = buffer;
    for (int slot = 0; slot < kSlots; ++slot) {
        wchar_t* comma = std::wcschr(piece, L',');
        if (comma != nullptr) *comma = L'\0';
        // wcstol sets errno on overflow but never clears it, so an old ERANGE would turn a good
        // number into 0.
        errno = 0;
        const long value = std::wcstol(piece, nullptr, 10);
        // "2,x,5" gives the slots 2, 0 and 5. The separator before item 2 is taken, but the 0 in
        // the next slot equals no count from 1 up, so the 5 is never reached.
        m_slots[slot] = errno == ERANGE ? 0 : value;
        if (comma == nullptr) break;
        piece = comma + 1;
    }
}

bool SeparatorList::TakeSeparatorBefore(long shownCount) noexcept
{
    if (m_index >= kSlots || m_slots[m_index] != shownCount) return false;
    ++m_index;
    return true;
}

void UpperAsciiInPlace(wchar_t* text) noexcept
{
    if (text == nullptr) return;
    for (; *text != L'\0'; ++text)
        if (*text >= L'a' && *text <= L'z') *text = static_cast<wchar_t>(*text - L'a' + L'A');
}

bool ContainsText(const wchar_t* text, const wchar_t* part) noexcept
{
    return text != nullptr && part != nullptr && std::wcsstr(text, part) != nullptr;
}

const wchar_t* AfterLastBackslash(const wchar_t* path) noexcept
{
    if (path == nullptr) return nullptr;
    const wchar_t* last = std::wcsrchr(path, L'\\');
    return last != nullptr ? last + 1 : nullptr;
}

PathParts SplitPath(const wchar_t* path) noexcept
{
    PathParts parts;
    if (path == nullptr) return parts;
    const wchar_t* p = path;
    if (p[0] != L'\0' && p[1] == L':') {
        CopyPart(parts.drive, p, p + 2);
        p += 2;
    }
    const wchar_t* end = p + std::wcslen(p);
    const wchar_t* nameStart = p;
    for (const wchar_t* c = p; c < end; ++c)
        if (IsPathSeparator(*c)) nameStart = c + 1;
    const wchar_t* dot = end;
    // Stops at the file name, so a dot in a folder is not taken for the extension:
    // "C:\a.b\run.tar.exe" gives "C:", "\a.b\", "run.tar" and ".exe".
    for (const wchar_t* c = end; c > nameStart;) {
        if (*--c == L'.') {
            dot = c;
            break;
        }
    }
    // A single & runs all three copies even when an earlier part was cut; && would leave the later
    // parts empty.
    const bool whole = CopyPart(parts.folder, p, nameStart) & CopyPart(parts.name, nameStart, dot) &
                       CopyPart(parts.extension, dot, end);
    parts.cut = !whole;
    return parts;
}
