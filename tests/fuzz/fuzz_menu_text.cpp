// libFuzzer target: any bytes as UTF-16LE text, read as a driver's list of separator positions and as a
// driver-update program's path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/menu_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::wstring text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto ch = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (ch == L'\0') break;
        text.push_back(ch);
    }
    SeparatorList list(text.c_str());
    for (long shown = 1; shown <= 80; ++shown) list.TakeSeparatorBefore(shown);
    const PathParts parts = SplitPath(text.c_str());
    std::wstring upper = std::wstring(parts.name) + parts.extension;
    UpperAsciiInPlace(upper.data());
    ContainsText(text.c_str(), upper.c_str());
    AfterLastBackslash(text.c_str());
    return 0;
}
