/*
 * Turns the bytes of a setup-data file into answers in layers: a byte reader yields characters,
 * ReadLine drops comments and zero bytes, NextLine trims and skips blank lines, and the section
 * and key lookups work on what is left. All these layers share one read position, so FindSection
 * must come first and GetKeyValue reads on from where it stopped. The static helpers keep no
 * state: they split a value into fields, strip its quotes and choose its type.
 */
#include "setupdata/setup_data_file.h"

#include <new>
#include <utility>

namespace {

bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

wchar_t UpperAsciiChar(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool IsQuoted(const WideString& text)
{
    return text.size() >= 2 && text.front() == L'"' && text.back() == L'"';
}

}  // namespace

WideString TrimSetupText(const WideString& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool EqualsNoCaseAscii(const WideString& a, const WideString& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAsciiChar(a[i]) != UpperAsciiChar(b[i])) return false;
    return true;
}

WideString UpperAscii(const WideString& text)
{
    WideString out = text;
    for (auto& c : out) c = UpperAsciiChar(c);
    return out;
}

// The size is set only after both allocations, so if one throws on a cleared reader, AtEnd still
// holds and nothing is read.
void ByteReader::Assign(const void* bytes, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    m_bytes.assign(p, p + size);
    m_bytes.push_back(0);
    m_nSize = size;
    m_nPos = 0;
}

void ByteReader::Adopt(std::vector<unsigned char>&& bytes) noexcept
{
    // The size must be taken before the move, which leaves the source vector empty.
    m_nSize = bytes.size();
    m_bytes = std::move(bytes);
    m_bytes.push_back(0);  // fits the reserved room: cannot fail
    m_nPos = 0;
}

void ByteReader::Clear()
{
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_nSize = 0;
    m_nPos = 0;
}

// Does no bounds check, so callers test AtEnd first. The cast through signed char extends the
// sign: byte 0xE9 becomes 0xFFE9, not 0x00E9.
wchar_t ByteReader::Next()
{
    const auto byte = static_cast<signed char>(m_bytes[m_nPos++]);
    return static_cast<wchar_t>(static_cast<std::int16_t>(byte));
}

bool SetupDataFile::OpenBytes(const void* bytes, std::size_t size)
{
    Close();
    if (bytes == nullptr || size == 0 || size > kMaxSetupDataBytes) return false;
    try {
        m_reader.Assign(bytes, size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool SetupDataFile::OpenOwnedBytes(std::vector<unsigned char>&& bytes) noexcept
{
    Close();
    // Capacity must exceed size, or the push_back in Adopt would reallocate, and a failed
    // allocation inside a noexcept function ends the process.
    if (bytes.empty() || bytes.size() > kMaxSetupDataBytes || bytes.capacity() <= bytes.size()) return false;
    m_reader.Adopt(std::move(bytes));
    return true;
}

void SetupDataFile::Close()
{
    m_reader.Clear();
}

// The line keeps its newline. A last line without one still returns true; false means the reader
// was already at its end.
bool SetupDataFile::ReadLine(WideString& line)
{
    line.clear();
    if (m_reader.AtEnd()) return false;
    while (!m_reader.AtEnd()) {
        const wchar_t c = m_reader.Next();
        if (c == L'\0') continue;  // zero bytes are not text; they are skipped
        if (c == L';') {
            // A comment runs to the end of the line, quotes or not.
            while (!m_reader.AtEnd() && m_reader.Next() != L'\n') {
            }
            // Text before the semicolon survives as a normal line: "a=1;x" gives "a=1" and a
            // newline.
            line.push_back(L'\n');
            return true;
        }
        line.push_back(c);
        if (c == L'\n') return true;
    }
    return true;
}

bool SetupDataFile::NextLine(WideString& line)
{
    WideString raw;
    while (ReadLine(raw)) {
        line = TrimSetupText(raw);
        if (!line.empty()) return true;
    }
    line.clear();
    return false;
}

// Searches from the start and stops just after the first matching header. When none matches, the
// reader is left at its end.
bool SetupDataFile::FindSection(const wchar_t* name)
{
    m_reader.Rewind();
    const WideString header = WideString(L"[") + (name != nullptr ? name : L"") + L"]";
    WideString line;
    while (NextLine(line))
        if (EqualsNoCaseAscii(line, header)) return true;
    return false;
}

// Lines passed over are consumed, so asking for an earlier key needs FindSection again. On false,
// value keeps what it held.
bool SetupDataFile::GetKeyValue(const wchar_t* key, WideString& value)
{
    const WideString wanted = key != nullptr ? key : L"";
    WideString line;
    while (NextLine(line)) {
        if (line.front() == L'[' && line.back() == L']') return false;
        // Only the first equals sign divides: "A=B=C" gives name "A" and value "B=C".
        const std::size_t eq = line.find(L'=');
        if (eq == WideString::npos) continue;
        const WideString name = TrimSetupText(line.substr(0, eq));
        WideString text = TrimSetupText(line.substr(eq + 1));
        // A key with an empty value counts as absent, so a later line with the same key can still
        // answer.
        if (name.empty() || text.empty()) continue;
        if (EqualsNoCaseAscii(name, wanted)) {
            value = std::move(text);
            return true;
        }
    }
    return false;
}

// Fields keep their blanks and outer quotes: "a,b",c gives "a,b" and c. Empty text gives one empty
// field, and a trailing comma adds an empty last one.
std::vector<WideString> SetupDataFile::SplitFields(const WideString& text)
{
    std::vector<WideString> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma;
        // Only a quote at the very start of a field protects commas; after a leading blank, the
        // field ends at the first comma.
        if (start < text.size() && text[start] == L'"') {
            const std::size_t close = text.find(L'"', start + 1);
            if (close == WideString::npos) {
                // An unclosed quote: this field reads as empty and nothing follows it.
                fields.emplace_back();
                break;
            }
            comma = text.find(L',', close + 1);
        } else {
            comma = text.find(L',', start);
        }
        WideString field = text.substr(start, comma == WideString::npos ? WideString::npos : comma - start);
        WideString collapsed;
        collapsed.reserve(field.size());
        for (std::size_t i = 0; i < field.size(); ++i) {
            collapsed.push_back(field[i]);
            // A doubled quote becomes one: "a""b" turns into "a"b", from which StripQuotes then
            // yields a"b.
            if (field[i] == L'"' && i + 1 < field.size() && field[i + 1] == L'"') ++i;
        }
        fields.push_back(std::move(collapsed));
        if (comma == WideString::npos) break;
        start = comma + 1;
    }
    return fields;
}

WideString SetupDataFile::GetField(const WideString& text, std::size_t index)
{
    std::vector<WideString> fields = SplitFields(text);
    return index < fields.size() ? std::move(fields[index]) : WideString();
}

// Text without both outer quotes gives an empty string, not the text itself.
WideString SetupDataFile::StripQuotes(const WideString& text)
{
    return IsQuoted(text) ? text.substr(1, text.size() - 2) : WideString();
}

std::uint32_t SetupDataFile::GetValueType(const WideString& text)
{
    const WideString trimmed = TrimSetupText(text);
    if (trimmed.empty()) return kSetupNumber;
    const WideString upper = UpperAscii(trimmed);
    // Either word anywhere in the value, in any ASCII case, makes it a string even without quotes.
    if (upper.find(L"DRIVERDIR") != WideString::npos || upper.find(L"SYSTEMDIR") != WideString::npos)
        return kSetupString;
    return IsQuoted(trimmed) ? kSetupString : kSetupNumber;
}
