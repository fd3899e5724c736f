#include "kitctl/printer_queue.h"

#include <winspool.h>

#include "base/spooler_read.h"
#include "base/windows_version.h"

namespace {

// Where Wine's spooler keeps the drivers of a 32-bit program's own environment.
const std::wstring kThisEnvironmentDrivers =
    L"System\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3\\";

// Registers the driver of the system's own environment, under its name and files, for this process's.
bool RegisterForThisEnvironment(const std::wstring& driver)
{
    const SpoolerAnswer drivers = ReadPrinterDrivers(3, NativePrintEnvironment());
    const auto* records = drivers.As<DRIVER_INFO_3W>();
    for (DWORD i = 0; records != nullptr && i < drivers.count; ++i) {
        if (records[i].pName == nullptr || driver != records[i].pName) continue;
        DRIVER_INFO_3W info = records[i];
        info.pEnvironment = nullptr;
        return AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE*>(&info)) != FALSE;
    }
    return false;
}

}  // namespace

bool AddPrinterQueue(const std::wstring& printer, const std::wstring& port, const std::wstring& driver)
{
    std::wstring name = printer;
    std::wstring portName = port;
    std::wstring driverName = driver;
    wchar_t processor[] = L"WinPrint";
    wchar_t datatype[] = L"RAW";
    PRINTER_INFO_2W info = {};
    info.pPrinterName = name.data();
    info.pPortName = portName.data();
    info.pDriverName = driverName.data();
    info.pPrintProcessor = processor;
    info.pDatatype = datatype;
    UniquePrinter handle(AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info)));
    if (!handle && GetLastError() == ERROR_UNKNOWN_PRINTER_DRIVER && NativePrintEnvironment() != nullptr &&
        RegisterForThisEnvironment(driver)) {
        // Wine's spooler works inside the calling process and takes a printer only for a driver of the caller's
        // environment; a 64-bit system's spooler takes one of its own. The driver is registered for this
        // 32-bit process's environment just for the add, then that registration goes again, which leaves what
        // a 64-bit system has: a printer whose driver exists for the system's own environment only.
        handle.reset(AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info)));
        const DWORD error = GetLastError();
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kThisEnvironmentDrivers + driver).c_str());
        SetLastError(error);
    }
    return static_cast<bool>(handle);
}

UniquePrinter OpenPrinterForAdministration(const std::wstring& printer)
{
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    UniquePrinter handle;
    OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), handle.put(), &defaults);
    return handle;
}
