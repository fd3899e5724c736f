// Sample printer library of the model: the program calls PrSetRegDefaultValue right after it created a
// monitoring record for a printer, so the model can put its defaults into that record. This sample
// switches the tray icon on with the first image.
#include <windows.h>

#include <type_traits>

#include "base/unique_handle.h"
#include "contracts/printer_library_export.h"
#include "record/call_record.h"

namespace {

// Records of printers known by name, and of printers known only by their port.
constexpr const wchar_t* kByPrinter = L"Software\\KOLBA\\ORVA\\ORVData\\QVLTarget";
constexpr const wchar_t* kByPort = L"Software\\KOLBA\\ORVA\\ORVData\\QVNTarget";

// The record under target whose "Name" equals name without regard to case; null when there is none.
UniqueRegKey OpenRecord(const wchar_t* target, const wchar_t* name)
{
    if (name == nullptr) return {};
    UniqueRegKey targetKey;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, target, 0, KEY_READ, targetKey.put()) != ERROR_SUCCESS) return {};
    wchar_t subKey[260];
    for (DWORD index = 0;; ++index) {
        DWORD length = ARRAYSIZE(subKey);
        if (RegEnumKeyExW(targetKey.get(), index, subKey, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return {};
        UniqueRegKey record;
        if (RegOpenKeyExW(targetKey.get(), subKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, record.put()) != ERROR_SUCCESS)
            continue;
        wchar_t recordName[260] = {};
        DWORD size = sizeof(recordName) - sizeof(wchar_t);  // keeps a terminator even for an unterminated value
        if (RegQueryValueExW(record.get(), L"Name", nullptr, nullptr, reinterpret_cast<BYTE*>(recordName), &size) ==
                ERROR_SUCCESS &&
            lstrcmpiW(recordName, name) == 0)
            return record;
    }
}

bool SetNumber(HKEY key, const wchar_t* name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
           ERROR_SUCCESS;
}

}  // namespace

// The program passes printer, driver, port and model, then three zeros; C calling convention; 0 = success.
extern "C" __declspec(dllexport) int __cdecl PrSetRegDefaultValue(const wchar_t* printer, const wchar_t* driver,
                                                                  const wchar_t* port, const wchar_t* model, DWORD_PTR,
                                                                  DWORD_PTR, DWORD_PTR)
{
    RecordCall({L"PrSetRegDefaultValue", printer, driver, port, model});
    const bool byPort = (printer == nullptr || *printer == L'\0') && port != nullptr && *port != L'\0';
    const UniqueRegKey record = byPort ? OpenRecord(kByPort, port) : OpenRecord(kByPrinter, printer);
    if (!record) return 1;
    const bool written =
        SetNumber(record.get(), L"TrayIconEnable", 1) && SetNumber(record.get(), L"TrayIconSelected", 0);
    return written ? 0 : 1;
}
// A convention that differs only breaks 32-bit callers, so it must fail here, at compile time.
static_assert(std::is_same_v<decltype(&PrSetRegDefaultValue), PrinterDefaultsExport>,
              "PrSetRegDefaultValue must match PrinterDefaultsExport");
