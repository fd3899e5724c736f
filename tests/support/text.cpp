/*
 * Converts wide text to single bytes and splits lines at a separator.
 */
#include "support/text.h"

namespace testenv {

std::string Narrow(const std::wstring& text)
{
    std::string out;
    // A unit above 0xFF becomes '?', so a surrogate pair gives two.
    for (wchar_t c : text) out.push_back(static_cast<unsigned>(c) <= 0xFFu ? static_cast<char>(c) : '?');
    return out;
}

std::vector<std::string> SplitText(const std::string& line, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(separator, start);
        // With ',' as separator, "a,,b," gives "a", "", "b" and "".
        parts.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

}  // namespace testenv
