#include "config/profile.h"

#include <winspool.h>

#include <memory>
#include <new>

#include "base/bounded_text.h"
#include "base/unique_handle.h"
#include "setupdata/setup_data_view.h"

int FileExists(const wchar_t* path)
{
    if (path == nullptr || path[0] == L'\0') return 0;
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW(path, &data));
    return find ? 1 : 0;
}

BOOL OpenPrinterForUse(const wchar_t* printer, HANDLE* handle, PRINTER_DEFAULTSW* defaults)
{
    PRINTER_DEFAULTSW use = {nullptr, nullptr, PRINTER_ACCESS_USE};
    return OpenPrinterW(const_cast<wchar_t*>(printer), handle, defaults != nullptr ? defaults : &use);
}

int GetPrinterDriverAndPort(const wchar_t* printer, wchar_t* driver, std::size_t driverCapacity, wchar_t* port,
                            std::size_t portCapacity)
{
    if (driver == nullptr || port == nullptr || driverCapacity == 0 || portCapacity == 0) return 0;
    driver[0] = port[0] = L'\0';
    if (printer == nullptr || printer[0] == L'\0') return 0;
    UniquePrinter handle;
    if (!OpenPrinterForUse(printer, handle.put(), nullptr)) return 0;
    // The size is learnt without a buffer: some spoolers write past a too-small one.
    DWORD needed = 0;
    GetPrinterW(handle.get(), 2, nullptr, 0, &needed);
    if (needed == 0) return 0;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[needed]());
    if (!block || !GetPrinterW(handle.get(), 2, block.get(), needed, &needed)) return 0;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.get());
    const bool haveDriver = info->pDriverName != nullptr && CopyBounded(driver, driverCapacity, info->pDriverName);
    const bool havePort = info->pPortName != nullptr && CopyBounded(port, portCapacity, info->pPortName);
    return haveDriver || havePort ? 1 : 0;
}

int GetModelIDFromDriver(const wchar_t* printer, const wchar_t* driver, wchar_t* model, std::size_t modelCapacity)
{
    if (model == nullptr || modelCapacity == 0) return 1;
    model[0] = L'\0';
    wchar_t keyPath[kTextCapacity];
    if (!JoinBounded(keyPath, kDriverKeyPrefix, driver != nullptr ? driver : L"")) return 1;
    const WideString value = SetupDataView::GetValueByPrinter(printer, keyPath, L"ModelID");
    if (!CopyBounded(model, modelCapacity, value.c_str())) model[0] = L'\0';
    return 1;
}
