// libFuzzer target: any bytes as UTF-16LE switch text, scanned switch by switch with roomy and tight buffers.
#include <cstddef>
#include <cstdint>

#include "app/command_line_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CommandLineScanner scanner;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto ch = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (ch == L'\0') break;
        scanner.m_szCmdLine.push_back(ch);
    }
    wchar_t name[260];
    wchar_t value[260];
    for (int k = 0; k < 64; ++k) {
        if (scanner.GetSwitch(k, name, 260, value, 260) == -1) break;
    }
    wchar_t tightName[3];
    wchar_t tightValue[5];
    for (int k = 0; k < 8; ++k) scanner.GetSwitch(k, tightName, 3, tightValue, 5);
    return 0;
}
