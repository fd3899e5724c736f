#pragma once
// Setup data handed in as bytes, for the tests of the rules that read it: no driver is installed.
#include <string>

#include "setupdata/setup_data_source.h"
#include "support/text.h"

inline constexpr const wchar_t* kSetupBytesDriver = L"QS Rules Driver";
inline constexpr const wchar_t* kSetupBytesDriverDir = L"C:\\drv";

// Setup data with the key of kSetupBytesDriver (path id 1), its menu key (2) and the profile key (3) holding
// these values (testenv::DriverValue, testenv::MenuValue, or REGENTER lines of path id 3), as if the file lay in
// driverDir on Windows 7.
inline SetupDataSource SetupBytes(const std::string& values, const std::wstring& driverDir = kSetupBytesDriverDir)
{
    const std::string driverKey =
        "HKEY_LOCAL_MACHINE\\Software\\KOLBA\\ORVA\\Driver\\" + testenv::Narrow(kSetupBytesDriver);
    const std::string text = "[Install]\r\nREGPATH=1,\"" + driverKey + "\"\r\nREGPATH=2,\"" + driverKey +
                             "\\Menu\"\r\nREGPATH=3,\"HKEY_LOCAL_MACHINE\\Software\\KOLBA\\ORVA\\Profile\"\r\n" +
                             values;
    PlatformFacts facts;
    facts.platformId = 2;
    facts.majorVersion = 6;
    facts.minorVersion = 1;
    facts.systemDir = L"C:\\windows\\system32";
    return SetupDataSource::FromBytes(text.data(), text.size(), driverDir, facts);
}
