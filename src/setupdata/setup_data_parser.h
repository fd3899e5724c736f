#pragma once
// Turns the "Install" section of a setup-data file into registry paths (REGPATH) and values (REGENTER).
// The platform facts are passed in, so every condition can be tried with chosen facts.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/bounded_text.h"
#include "setupdata/setup_data_file.h"

struct RegPathEntry {
    virtual ~RegPathEntry() = default;
    WideString m_szPathId;
    WideString m_szKeyPath;  // below HKEY_LOCAL_MACHINE, without the root
};

struct RegEnterEntry {
    virtual ~RegEnterEntry() = default;
    WideString m_szPathId;
    WideString m_szValueName;
    std::uint32_t m_dwType = 0;  // 1 string, 4 number
    WideString m_szValue;
    std::int32_t m_dwValue = 0;
};

struct PlatformFacts {
    std::uint32_t platformId = 0;  // 1 Windows 9x, 2 NT
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    bool build64 = false;  // bitness of this program's own build
    WideString systemDir;  // the Windows system directory, empty when unknown

    static PlatformFacts OfThisSystem();
};

std::int32_t ParseNumber(const WideString& text);
WideString ExpandValue(const WideString& text, const WideString& driverDir, const WideString& systemDir);
bool IsConditionMet(const WideString& word, const PlatformFacts& facts);

bool ParseRegPathEntries(SetupDataFile& file, std::vector<std::unique_ptr<RegPathEntry>>& paths);
bool ParseRegEnterEntries(SetupDataFile& file, const WideString& driverDir, const PlatformFacts& facts,
                          std::vector<std::unique_ptr<RegEnterEntry>>& values);
