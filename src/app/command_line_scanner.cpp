#include <climits>
#include <cwchar>

#include "app/command_line_info.h"

// Scanning is pure logic over the text, kept apart from the file and spooler work of CommandLineInfo.

namespace {

// No switch name of the suite comes near this; a longer one is kept out of the name buffer entirely.
constexpr std::size_t kMaxSwitchName = 79;

bool EndsName(wchar_t ch)
{
    return (ch >= L'0' && ch <= L'9') || ch == L'"' || ch == L'/' || ch == L' ' || ch == L'\t' || ch == L'\r' ||
           ch == L'\n';
}

bool EndsCount(wchar_t ch)
{
    return ch == L'"' || ch == L'/' || ch == L'\n';
}

// Copies `count` characters, or fewer when the text ends first, into a buffer that must hold them all.
bool CopyPart(wchar_t* dst, std::size_t capacity, const wchar_t* text, std::size_t length, std::size_t from,
              std::size_t count)
{
    if (from > length) from = length;
    if (count > length - from) count = length - from;
    if (count >= capacity) return false;
    std::wmemcpy(dst, text + from, count);
    dst[count] = L'\0';
    return true;
}

// The value of a switch whose name (and count) ended at p: exactly `count` characters after the first quote,
// or without a count the quoted part. Returns the count, the quoted length, or -1 when it cannot be taken.
int TakeValue(const wchar_t* text, std::size_t length, std::size_t p, std::size_t count, wchar_t* value,
              std::size_t capacity)
{
    std::size_t firstQuote = p;
    while (firstQuote < length && text[firstQuote] != L'"') ++firstQuote;
    if (count > 0) {
        if (p + count + 1 >= length) return static_cast<int>(count);
        if (firstQuote >= length) return -1;
        return CopyPart(value, capacity, text, length, firstQuote + 1, count) ? static_cast<int>(count) : -1;
    }
    std::size_t quoted = 0;
    bool opened = false;
    for (std::size_t q = p; q < length; ++q) {
        const wchar_t ch = text[q];
        if (ch == L'\n' || (ch == L'/' && !opened)) break;
        if (ch == L'"') {
            if (opened) break;
            opened = true;
        } else if (opened) {
            ++quoted;
        }
    }
    const int result = quoted > INT_MAX ? INT_MAX : static_cast<int>(quoted);
    if (quoted == 0 || p + quoted + 1 >= length) return result;
    return CopyPart(value, capacity, text, length, firstQuote + 1, quoted) ? result : -1;
}

}  // namespace

int CommandLineScanner::GetSwitch(int k, wchar_t* name, std::size_t nameCapacity, wchar_t* value,
                                  std::size_t valueCapacity) const
{
    if (name != nullptr && nameCapacity > 0) name[0] = L'\0';
    if (value != nullptr && valueCapacity > 0) value[0] = L'\0';
    if (name == nullptr || nameCapacity == 0 || value == nullptr || valueCapacity == 0 || k < 0) return -1;

    const wchar_t* const text = m_szCmdLine.c_str();
    const std::size_t length = BoundedLength(text, m_szCmdLine.size());
    const auto fail = [&] {
        name[0] = L'\0';
        value[0] = L'\0';
        return -1;
    };

    bool inQuote = false;
    std::size_t lastCount = 0;
    int index = 0;
    for (std::size_t pos = 0; pos < length; ++pos) {
        if (!inQuote && text[pos] == L'/') {
            const std::size_t nameStart = pos + 1;
            std::size_t p = nameStart;
            while (p < length && !EndsName(text[p])) ++p;
            const std::size_t nameLength = p - nameStart;

            // Every character up to the value's quote belongs to the count; only its digits matter. A count
            // beyond any text saturates instead of wrapping into a small or negative number.
            std::size_t count = 0;
            std::size_t read = 0;
            while (p + read < length && !EndsCount(text[p + read])) {
                const wchar_t ch = text[p + read];
                if (ch >= L'0' && ch <= L'9') {
                    count = count * 10 + static_cast<std::size_t>(ch - L'0');
                    if (count > INT_MAX) count = INT_MAX;
                }
                ++read;
            }
            if (read > 0) p += read - 1;

            if (index == k) {
                const int result = TakeValue(text, length, p, count, value, valueCapacity);
                if (result == -1) return fail();
                // An over-long name stays empty, so it can never be taken for a switch of the table.
                if (nameLength <= kMaxSwitchName && !CopyPart(name, nameCapacity, text, length, nameStart, nameLength))
                    return fail();
                return result;
            }

            ++index;
            lastCount = count;
            pos = count > 0 ? p + count + 1 : p;
            if (pos >= length) break;
        }
        // The quotes of a counted value are part of it, so they do not open or close anything.
        if (lastCount == 0 && text[pos] == L'"') inQuote = !inQuote;
    }
    return fail();
}

