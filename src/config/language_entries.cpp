#include "config/language_entries.h"

#include <algorithm>
#include <new>

namespace {

constexpr std::uint16_t kPrimaryEnglish = 9;
// A language list is a few dozen short lines; a section larger than this (about a megabyte) is not one, and is
// answered as unreadable rather than read into ever larger buffers.
constexpr std::size_t kLargestLanguageCapacity = std::size_t{1} << 19;

int HexDigitValue(wchar_t ch)
{
    if (ch >= L'0' && ch <= L'9') return ch - L'0';
    if (ch >= L'A' && ch <= L'F') return ch - L'A' + 10;
    if (ch >= L'a' && ch <= L'f') return ch - L'a' + 10;
    return -1;
}

wchar_t* CutAt(wchar_t* from, wchar_t* end, wchar_t separator)
{
    wchar_t* at = std::find(from, end, separator);
    if (at == end) return nullptr;
    *at = L'\0';
    return at + 1;
}

}  // namespace

std::size_t NextLanguageCapacity(std::size_t capacity)
{
    return capacity < kFirstLanguageCapacity ? kFirstLanguageCapacity : capacity * 2;
}

int ReadLanguageSectionFrom(LanguageSectionSource& source, LanguageSectionText& out)
{
    out = LanguageSectionText{};
    for (std::size_t capacity = kFirstLanguageCapacity;; capacity = NextLanguageCapacity(capacity)) {
        if (capacity > kLargestLanguageCapacity) return -3;
        std::unique_ptr<wchar_t[]> buffer(new (std::nothrow) wchar_t[capacity]());
        if (!buffer) return -3;
        const std::size_t read = source.Read(buffer.get(), capacity);
        if (read == 0) return -1;
        // A section that does not fit comes back cut with exactly this result; so does one that just fits,
        // which the next, larger buffer reads whole.
        if (read == capacity - 2) continue;
        if (read > capacity) return -1;
        out.m_nLength = read;
        out.m_nEntries = static_cast<std::size_t>(std::count(buffer.get(), buffer.get() + read, L'\0'));
        out.m_pszText = std::move(buffer);
        return 0;
    }
}

std::uint16_t ParseHexWord(const wchar_t* text)
{
    std::uint16_t value = 0;
    if (text == nullptr) return value;
    for (; *text != L'\0'; ++text) {
        const int digit = HexDigitValue(*text);
        if (digit >= 0) value = static_cast<std::uint16_t>(value * 16 + digit);
    }
    return value;
}

std::size_t SplitLanguageEntries(wchar_t* text, std::size_t length, LanguageEntry* entries, std::size_t capacity)
{
    if (text == nullptr || entries == nullptr) return 0;
    std::size_t count = 0;
    wchar_t* const textEnd = text + length;
    for (wchar_t* entry = text; entry < textEnd && count < capacity;) {
        // Find the end before cutting: the cuts put zeros inside the entry.
        wchar_t* const entryEnd = std::find(entry, textEnd, L'\0');
        if (entryEnd == textEnd) break;
        wchar_t* const primary = CutAt(entry, entryEnd, L'=');
        wchar_t* const sub = primary != nullptr ? CutAt(primary, entryEnd, L',') : nullptr;
        if (sub != nullptr) CutAt(sub, entryEnd, L',');  // ends the sub text before any further field
        entries[count++] = LanguageEntry{entry, primary, sub};
        entry = entryEnd + 1;
    }
    return count;
}

const wchar_t* ChooseLanguageEntry(const LanguageEntry* entries, std::size_t count, std::uint16_t langId)
{
    if (entries == nullptr || count == 0) return nullptr;
    const auto primary = static_cast<std::uint16_t>(langId & 0x3FF);
    const auto sub = static_cast<std::uint16_t>(langId >> 10);
    const LanguageEntry* noted = nullptr;
    bool primaryNoted = false;
    for (std::size_t i = 0; i < count; ++i) {
        const LanguageEntry& entry = entries[i];
        const std::uint16_t entryPrimary = ParseHexWord(entry.m_pszPrimary);
        if (entryPrimary == primary) {
            if (ParseHexWord(entry.m_pszSub) == sub) return entry.m_pszSection;
            if (!primaryNoted) {
                noted = &entry;
                primaryNoted = true;
            }
        } else if (entryPrimary == kPrimaryEnglish && noted == nullptr) {
            noted = &entry;
        }
    }
    return (noted != nullptr ? noted : entries)->m_pszSection;
}
