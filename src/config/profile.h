#pragma once
// Where the installed suite and the printer model keep their components, and small spooler queries.
#include <windows.h>
#include <winspool.h>

#include <cstddef>

// The driver key below HKEY_LOCAL_MACHINE is this prefix followed by the driver name.
inline constexpr const wchar_t* kDriverKeyPrefix = L"Software\\KOLBA\\ORVA\\Driver\\";

int FileExists(const wchar_t* path);
BOOL OpenPrinterForUse(const wchar_t* printer, HANDLE* handle, PRINTER_DEFAULTSW* defaults);
int GetPrinterDriverAndPort(const wchar_t* printer, wchar_t* driver, std::size_t driverCapacity, wchar_t* port,
                            std::size_t portCapacity);
int GetModelIDFromDriver(const wchar_t* printer, const wchar_t* driver, wchar_t* model, std::size_t modelCapacity);
