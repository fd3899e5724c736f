#include <climits>
#include <cwchar>

#include "config/command_line_info.h"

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

// The value of a counted switch whose count ended at p: exactly `count` characters after the first quote at or
// after p. Returns the count, or -1 when it cannot be taken.
int TakeCountedValue(const wchar_t* text, std::size_t length, std::size_t p, std::size_t count, std::size_t firstQuote,
                     wchar_t* value, std::size_t capacity)
{
    if (p + count + 1 >= length) return static_cast<int>(count);
    if (firstQuote >= length) return -1;
    return CopyPart(value, capacity, text, length, firstQuote + 1, count) ? static_cast<int>(count) : -1;
}

// The value of a switch without a count whose name ended at p: the quoted part. Returns its length, or -1
// when it cannot be taken.
int TakeQuotedValue(const wchar_t* text, std::size_t length, std::size_t p, wchar_t* value, std::size_t capacity)
{
    std::size_t quoted = 0;
    std::size_t opening = length;
    for (std::size_t q = p; q < length; ++q) {
        const wchar_t ch = text[q];
        if (ch == L'\n' || (ch == L'/' && opening == length)) break;
        if (ch == L'"') {
            if (opening != length) break;
            opening = q;
        } else if (opening != length) {
            ++quoted;
        }
    }
    const int result = quoted > INT_MAX ? INT_MAX : static_cast<int>(quoted);
    if (quoted == 0 || p + quoted + 1 >= length) return result;
    return CopyPart(value, capacity, text, length, opening + 1, quoted) ? result : -1;
}

}  // namespace

// Where one switch is in the text: its name, and the position where its count ended.
struct SwitchWalk::Found {
    std::size_t nameStart = 0;
    std::size_t nameLength = 0;
    std::size_t p = 0;
    std::size_t count = 0;
};

SwitchWalk::SwitchWalk(const CommandLineScanner& scanner) noexcept
    : m_text(scanner.m_szCmdLine.c_str()), m_length(BoundedLength(m_text, scanner.m_szCmdLine.size()))
{
}

bool SwitchWalk::FindNext(Found& found) noexcept
{
    const wchar_t* const text = m_text;
    while (m_pos < m_length) {
        if (!m_inQuote && text[m_pos] == L'/') {
            found.nameStart = m_pos + 1;
            std::size_t p = found.nameStart;
            while (p < m_length && !EndsName(text[p])) ++p;
            found.nameLength = p - found.nameStart;

            // Every character up to the value's quote belongs to the count; only its digits matter. A count
            // beyond any text saturates instead of wrapping into a small or negative number.
            std::size_t count = 0;
            std::size_t read = 0;
            while (p + read < m_length && !EndsCount(text[p + read])) {
                const wchar_t ch = text[p + read];
                if (ch >= L'0' && ch <= L'9') {
                    // Checked before the step: a 32-bit size wraps long before a count this large could be
                    // compared with INT_MAX after it.
                    const auto digit = static_cast<std::size_t>(ch - L'0');
                    count = count > (static_cast<std::size_t>(INT_MAX) - digit) / 10 ? INT_MAX : count * 10 + digit;
                }
                ++read;
            }
            if (read > 0) p += read - 1;
            found.p = p;
            found.count = count;

            // The next switch is looked for after this one's value.
            m_lastCount = count;
            m_pos = count > 0 ? p + count + 1 : p;
            if (m_pos >= m_length) {
                m_pos = m_length;
            } else {
                Toggle();
                ++m_pos;
            }
            return true;
        }
        Toggle();
        ++m_pos;
    }
    return false;
}

void SwitchWalk::Toggle() noexcept
{
    // The quotes of a counted value are part of it, so they do not open or close anything.
    if (m_lastCount == 0 && m_text[m_pos] == L'"') m_inQuote = !m_inQuote;
}

std::size_t SwitchWalk::FirstQuoteFrom(std::size_t from) noexcept
{
    // Switches come in order: when the quote found last lies at or after from, no quote comes before it.
    if (!m_quoteKnown || m_quoteAt < from) {
        m_quoteAt = from;
        while (m_quoteAt < m_length && m_text[m_quoteAt] != L'"') ++m_quoteAt;
        m_quoteKnown = true;
    }
    return m_quoteAt;
}

int SwitchWalk::Take(const Found& found, wchar_t* name, std::size_t nameCapacity, wchar_t* value,
                     std::size_t valueCapacity) noexcept
{
    const int result = found.count > 0 ? TakeCountedValue(m_text, m_length, found.p, found.count,
                                                          FirstQuoteFrom(found.p), value, valueCapacity)
                                       : TakeQuotedValue(m_text, m_length, found.p, value, valueCapacity);
    if (result == -1) return -1;
    // An over-long name stays empty, so it can never be taken for a switch of the table.
    if (found.nameLength <= kMaxSwitchName &&
        !CopyPart(name, nameCapacity, m_text, m_length, found.nameStart, found.nameLength))
        return -1;
    return result;
}

bool SwitchWalk::Skip() noexcept
{
    Found found;
    return FindNext(found);
}

int SwitchWalk::Next(wchar_t* name, std::size_t nameCapacity, wchar_t* value, std::size_t valueCapacity) noexcept
{
    if (name != nullptr && nameCapacity > 0) name[0] = L'\0';
    if (value != nullptr && valueCapacity > 0) value[0] = L'\0';
    if (name == nullptr || nameCapacity == 0 || value == nullptr || valueCapacity == 0) return -1;
    Found found;
    const int result = FindNext(found) ? Take(found, name, nameCapacity, value, valueCapacity) : -1;
    if (result == -1) {
        name[0] = L'\0';
        value[0] = L'\0';
    }
    return result;
}

int CommandLineScanner::GetSwitch(int k, wchar_t* name, std::size_t nameCapacity, wchar_t* value,
                                  std::size_t valueCapacity) const
{
    if (name != nullptr && nameCapacity > 0) name[0] = L'\0';
    if (value != nullptr && valueCapacity > 0) value[0] = L'\0';
    if (name == nullptr || nameCapacity == 0 || value == nullptr || valueCapacity == 0 || k < 0) return -1;
    SwitchWalk walk(*this);
    for (int index = 0; index < k; ++index)
        if (!walk.Skip()) return -1;
    return walk.Next(name, nameCapacity, value, valueCapacity);
}
