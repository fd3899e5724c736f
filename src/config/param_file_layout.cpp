#include "config/param_file_layout.h"

#include <cwchar>
#include <string>

namespace {

const wchar_t* OrEmpty(const wchar_t* text)
{
    return text != nullptr ? text : L"";
}

// One counted switch line: the receiver takes exactly that many characters, quotes and slashes included.
WideString CountedLine(const wchar_t* name, const wchar_t* value)
{
    value = OrEmpty(value);
    return WideString(L"/") + name + std::to_wstring(std::wcslen(value)) + L" \"" + value + L"\"\n";
}

WideString UncountedLine(const wchar_t* name, const wchar_t* value)
{
    return WideString(L"\n/") + name + L" \"" + OrEmpty(value) + L"\"";
}

}  // namespace

WideString FormatStatusWindowParams(const wchar_t* printer, const wchar_t* port, const wchar_t* modelId,
                                    bool preferences)
{
    return CountedLine(L"P", printer) + CountedLine(L"O", port) + CountedLine(L"M", modelId) +
           (preferences ? L"/E" : L"");
}

WideString FormatSuiteProgramParams(const wchar_t* parameters, const wchar_t* printer, const wchar_t* modelId,
                                    const wchar_t* driver, const wchar_t* port)
{
    return OrEmpty(parameters) + UncountedLine(L"P", printer) + UncountedLine(L"M", modelId) +
           UncountedLine(L"D", driver) + UncountedLine(L"O", port);
}

std::vector<unsigned char> ParamFileBytes(const WideString& text)
{
    std::vector<unsigned char> bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (const wchar_t ch : text) {
        const auto unit = static_cast<unsigned>(ch);
        bytes.push_back(static_cast<unsigned char>(unit & 0xFFu));
        bytes.push_back(static_cast<unsigned char>((unit >> 8) & 0xFFu));
    }
    // The one zero character written with the text ends it for the reader.
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

WideString ParamFileText(const unsigned char* data, std::size_t size)
{
    WideString text;
    if (data == nullptr) return text;
    for (std::size_t i = 0; i < size; i += 2) {
        const unsigned low = data[i];
        const unsigned high = i + 1 < size ? data[i + 1] : 0u;
        const auto ch = static_cast<wchar_t>(low | (high << 8));
        if (ch == L'\0') break;
        text.push_back(ch);
    }
    return text;
}
