#pragma once
// The report's text: one "Name: value" fact per line, ready to paste into a ticket.
#include <cstdint>

#include "base/bounded_text.h"

class ReportLines {
public:
    // A value never breaks its line: control characters in it are shown as escapes.
    void Add(const WideString& name, const WideString& value);
    const WideString& Text() const noexcept { return m_szText; }

private:
    WideString m_szText;
};

// Control characters as "\n", "\r", "\t" or "\xNN", everything else as it is.
WideString OneLine(const WideString& text);
// A text in double quotes, for values whose blanks at either end matter.
WideString Quoted(const WideString& text);
// "0x" and eight upper-case hexadecimal digits.
WideString Hex32(std::uint32_t value);
// "1234 bytes".
WideString ByteCount(std::uint64_t bytes);
// A FILETIME value as "YYYY-MM-DD hh:mm:ss UTC".
WideString UtcTime(std::uint64_t fileTime);
