/*
 * Builds the report's text. Add appends one finished line per fact and passes name and value
 * through OneLine, while the remaining functions turn numbers, times and texts into values for it.
 */
#include "report/report_text.h"

#include <windows.h>

#include <cstddef>
#include <cwchar>

namespace {

// A text whose fixed widths always fit the buffer; should the call fail all the same, the text is empty rather
// than whatever the buffer held.
template <std::size_t Capacity, typename... Args>
WideString Formatted(const wchar_t* format, Args... args)
{
    wchar_t text[Capacity];
    return std::swprintf(text, Capacity, format, args...) >= 0 ? WideString(text) : WideString();
}

}  // namespace

void ReportLines::Add(const WideString& name, const WideString& value)
{
    m_szText += OneLine(name);
    m_szText += L": ";
    m_szText += OneLine(value);
    m_szText += L"\r\n";
}

WideString OneLine(const WideString& text)
{
    WideString out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        if (c == L'\n') {
            out += L"\\n";
        } else if (c == L'\r') {
            out += L"\\r";
        } else if (c == L'\t') {
            out += L"\\t";
        } else if (c < 0x20 || c == 0x7F) {
            // Two digits are enough below 0x20 and for 0x7F: 0x1B becomes "\x1B", four characters
            // and a terminator in a buffer of eight.
            out += Formatted<8>(L"\\x%02X", static_cast<unsigned>(c));
        } else {
            out += c;
        }
    }
    return out;
}

WideString Quoted(const WideString& text)
{
    return L"\"" + text + L"\"";
}

WideString Hex32(std::uint32_t value)
{
    // The cast matches the argument to the "l" in the format; 0x1F gives "0x0000001F".
    return Formatted<16>(L"0x%08lX", static_cast<unsigned long>(value));
}

WideString ByteCount(std::uint64_t bytes)
{
    return std::to_wstring(bytes) + L" bytes";
}

WideString UtcTime(std::uint64_t fileTime)
{
    FILETIME time = {static_cast<DWORD>(fileTime & 0xFFFFFFFFu), static_cast<DWORD>(fileTime >> 32)};
    SYSTEMTIME utc = {};
    // The call refuses values of 0x8000000000000000 and above, which are shown as "unknown".
    if (!FileTimeToSystemTime(&time, &utc)) return L"unknown";
    return Formatted<40>(L"%04u-%02u-%02u %02u:%02u:%02u UTC", utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute,
                         utc.wSecond);
}
