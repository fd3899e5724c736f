// libFuzzer target: any bytes as a parameter file another program wrote, decoded as the reader decodes
// it and scanned switch by switch; what this program writes must read back as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "config/command_line_info.h"
#include "config/param_file_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CommandLineScanner scanner;
    scanner.m_szCmdLine = ParamFileText(data, size);
    wchar_t name[kTextCapacity];
    wchar_t value[kTextCapacity];
    for (int k = 0; k < 64; ++k) {
        if (scanner.GetSwitch(k, name, kTextCapacity, value, kTextCapacity) == -1) break;
    }
    // The decoded text holds 16-bit units without a zero, which is exactly what can be written back.
    const std::vector<unsigned char> bytes = ParamFileBytes(scanner.m_szCmdLine);
    if (ParamFileText(bytes.data(), bytes.size()) != scanner.m_szCmdLine) std::abort();
    return 0;
}
