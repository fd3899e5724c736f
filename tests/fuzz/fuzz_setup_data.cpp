// libFuzzer target: any bytes as a setup-data file, parsed with fixed platform facts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "setupdata/setup_data_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Input that OpenBytes refuses ends the run here, before either parser sees the file.
    SetupDataFile file;
    if (!file.OpenBytes(data, size)) return 0;
    // Constant facts make the result depend on the input bytes alone, so an input that crashes
    // does so on any machine.
    PlatformFacts facts;
    facts.platformId = 2;
    facts.majorVersion = 6;
    facts.minorVersion = 1;
    facts.systemDir = L"C:\\windows\\system32";
    std::vector<std::unique_ptr<RegPathEntry>> paths;
    std::vector<std::unique_ptr<RegEnterEntry>> values;
    ParseRegPathEntries(file, paths);
    ParseRegEnterEntries(file, L"C:\\drivers\\3", facts, values);
    return 0;
}
