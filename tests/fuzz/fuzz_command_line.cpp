// libFuzzer target: any bytes as UTF-16LE switch text, scanned switch by switch with roomy and tight buffers,
// by index and walked in one pass.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>

#include "config/command_line_info.h"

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
    // The walk gives, switch by switch, exactly what GetSwitch gives for each index.
    SwitchWalk walk(scanner);
    wchar_t walkName[260];
    wchar_t walkValue[260];
    for (int k = 0; k < 64; ++k) {
        const int count = scanner.GetSwitch(k, name, 260, value, 260);
        if (walk.Next(walkName, 260, walkValue, 260) != count || std::wcscmp(name, walkName) != 0 ||
            std::wcscmp(value, walkValue) != 0)
            std::abort();
        if (count == -1) break;
    }
    wchar_t tightName[3];
    wchar_t tightValue[5];
    for (int k = 0; k < 8; ++k) scanner.GetSwitch(k, tightName, 3, tightValue, 5);
    return 0;
}
