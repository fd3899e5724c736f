#include "setupdata/setup_data_parser.h"

#include <climits>
#include <cwchar>

namespace {

constexpr const wchar_t* kRoot = L"HKEY_LOCAL_MACHINE\\";
constexpr std::uint32_t kPlatformWin9x = 1;
constexpr std::uint32_t kPlatformNt = 2;

bool IsQuoted(const WideString& text)
{
    return text.size() >= 2 && text.front() == L'"' && text.back() == L'"';
}

std::int32_t ToLong(const wchar_t* text, int base)
{
    // Clamped here as well, so the result is the same wherever long is wider than 32 bits.
    const long value = std::wcstol(text, nullptr, base);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t ParseNumber(const WideString& text)
{
    if (text.empty()) return 0;
    if (text.size() >= 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X'))
        return ToLong(text.c_str() + 2, 16);
    return ToLong(text.c_str(), 10);
}

WideString ExpandValue(const WideString& text, const WideString& driverDir, const WideString& systemDir)
{
    if (text.empty() || driverDir.empty()) return {};
    const WideString upper = UpperAscii(text);
    if (upper == L"DRIVERDIR") return driverDir;
    if (upper == L"SYSTEMDIR") return systemDir;

    std::size_t at = text.find(L"DRIVERDIR");
    const WideString* directory = &driverDir;
    if (at == WideString::npos) {
        at = text.find(L"SYSTEMDIR");
        directory = &systemDir;
    }
    if (at == WideString::npos) return SetupDataFile::StripQuotes(text);

    const WideString after = text.substr(at + 9);
    if (after.empty() || after.front() != L'+') return {};
    const WideString quoted = after.substr(1);
    if (!IsQuoted(quoted)) return {};
    const WideString content = TrimSetupText(SetupDataFile::StripQuotes(quoted));
    if (content.empty()) return {};
    return *directory + content;
}

bool IsConditionMet(const WideString& word, const PlatformFacts& facts)
{
    const WideString w = UpperAscii(word);
    const bool nt = facts.platformId == kPlatformNt;
    if (w == L"ALL") return true;
    if (w == L"WIN9X") return facts.platformId == kPlatformWin9x;
    if (w == L"WINNT") return nt;
    if (w == L"WINNT40") return nt && facts.majorVersion == 4;
    if (w == L"WIN2000") return nt && facts.majorVersion >= 5;
    if (w == L"WIN2KLATER")
        return nt && ((facts.majorVersion == 5 && facts.minorVersion >= 1) || facts.majorVersion >= 6);
    if (w == L"BUILD32") return !facts.build64;
    if (w == L"BUILD64") return facts.build64;
    return false;
}

bool ParseRegPathEntries(SetupDataFile& file, std::vector<std::unique_ptr<RegPathEntry>>& paths)
{
    paths.clear();
    if (!file.FindSection(L"Install")) return false;
    WideString value;
    while (file.GetKeyValue(L"REGPATH", value)) {
        const std::vector<WideString> fields = SetupDataFile::SplitFields(value);
        const WideString id = TrimSetupText(fields[0]);
        const WideString where = fields.size() > 1 ? TrimSetupText(fields[1]) : WideString();
        if (id.empty() || !IsQuoted(where)) continue;
        const WideString content = SetupDataFile::StripQuotes(where);
        const std::size_t root = content.find(kRoot);
        if (root == WideString::npos) continue;
        WideString keyPath = content.substr(root + std::wcslen(kRoot));
        if (keyPath.empty()) continue;
        auto entry = std::make_unique<RegPathEntry>();
        entry->m_szPathId = id;
        entry->m_szKeyPath = std::move(keyPath);
        paths.push_back(std::move(entry));
    }
    return !paths.empty();
}

bool ParseRegEnterEntries(SetupDataFile& file, const WideString& driverDir, const PlatformFacts& facts,
                          std::vector<std::unique_ptr<RegEnterEntry>>& values)
{
    values.clear();
    if (driverDir.empty()) return false;
    if (!file.FindSection(L"Install")) return false;
    WideString value;
    while (file.GetKeyValue(L"REGENTER", value)) {
        const std::vector<WideString> fields = SetupDataFile::SplitFields(value);
        const auto field = [&fields](std::size_t i) {
            return i < fields.size() ? TrimSetupText(fields[i]) : WideString();
        };
        auto entry = std::make_unique<RegEnterEntry>();
        entry->m_szPathId = field(0);
        entry->m_szValueName = SetupDataFile::StripQuotes(field(1));
        const WideString data = field(2);
        if (entry->m_szPathId.empty() || entry->m_szValueName.empty() || data.empty()) continue;
        entry->m_dwType = SetupDataFile::GetValueType(data);
        if (entry->m_dwType == kSetupString) {
            entry->m_szValue = ExpandValue(data, driverDir, facts.systemDir);
            if (entry->m_szValue.empty()) continue;
        } else {
            entry->m_dwValue = ParseNumber(data);
        }
        bool accepted = field(3).empty();
        for (std::size_t i = 3; !accepted && i < fields.size(); ++i) {
            const WideString condition = field(i);
            if (condition.empty()) break;
            accepted = IsConditionMet(condition, facts);
        }
        if (!accepted) continue;
        // A line right after another for the same value replaces it: general first, specific after.
        if (!values.empty() && values.back()->m_szPathId == entry->m_szPathId &&
            values.back()->m_szValueName == entry->m_szValueName)
            values.pop_back();
        values.push_back(std::move(entry));
    }
    return !values.empty();
}
