#include "kitctl/printer_queue.h"

#include <winspool.h>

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
    const UniquePrinter handle(AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info)));
    return static_cast<bool>(handle);
}

UniquePrinter OpenPrinterForAdministration(const std::wstring& printer)
{
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    UniquePrinter handle;
    OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), handle.put(), &defaults);
    return handle;
}
