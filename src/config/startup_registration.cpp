#include "config/startup_registration.h"

#include <cstdint>
#include <optional>

#include "base/bounded_text.h"
#include "base/diagnostic_log.h"
#include "base/unique_handle.h"
#include "config/profile.h"
#include "config/registry_key.h"
#include "config/run_value_scan.h"

namespace startup_registration {

namespace {

// The Run key's values as the scan reads them. Only a value that could not be read (it changed while it
// was read, or memory ran short) is passed over; any other failure ends the enumeration.
class RunKeyValues final : public RunValueSource {
public:
    explicit RunKeyValues(const RegistryKey& key) : m_key(key) {}
    RunValueRead Read(std::uint32_t index, WideString& name, WideString& data) override
    {
        switch (m_key.EnumValue(index, name, data)) {
            case ERROR_SUCCESS:
                return RunValueRead::Read;
            case ERROR_MORE_DATA:
            case ERROR_NOT_ENOUGH_MEMORY:
            case ERROR_OUTOFMEMORY:
                return RunValueRead::Unreadable;
            default:
                return RunValueRead::End;
        }
    }

private:
    const RegistryKey& m_key;
};

}  // namespace

// The log lines name the application object: these were its steps, and support reads logs by them.
void DeleteStartupReg(const wchar_t* printer, const wchar_t* paramFile)
{
    WriteLog(L"CTrayIconApp::DeleteStartupReg");
    RegistryKey key(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return;
    if (printer != nullptr && printer[0] != L'\0') {
        (void)key.DeleteValue(printer);  // a value that is not there is gone already
        return;
    }
    RunKeyValues values(key);
    if (const std::optional<WideString> name = FindRunValueNaming(values, paramFile))
        (void)key.DeleteValue(name->c_str());  // best effort, as for the printer's own value
}

void DelOldIconRegFile(HKEY root, const wchar_t* subKey, const wchar_t* valueName)
{
    WriteLog(L"CTrayIconApp::DelOldIconRegFile");
    WriteLogStr(L"SubKey", subKey);
    WriteLogStr(L"Entry", valueName);
    RegistryKey key(root, subKey, 1, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return;
    // Read whatever its length: a long program path must not hide the parameter file behind it.
    const WideString param = key.QueryStringValue(valueName, L"", 0);
    WriteLogStr(L"csParam", param.c_str());
    wchar_t path[kTextCapacity];
    if (!ParamFileOfRunValue(param.c_str(), path, kTextCapacity)) return;
    WriteLogStr(L"Path", path);
    if (FileExists(path)) DeleteFileW(path);
}

void DeleteRunValue(const wchar_t* name)
{
    UniqueRegKey run;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, run.put()) == ERROR_SUCCESS)
        RegDeleteValueW(run.get(), name);
}

}  // namespace startup_registration
