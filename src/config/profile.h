#pragma once
// Where the installed suite and the printer model keep their components, and small spooler queries.
#include <windows.h>
#include <winspool.h>

#include <cstddef>

#include "base/file_exists.h"
#include "setupdata/setup_data_source.h"

// The driver key below HKEY_LOCAL_MACHINE is this prefix followed by the driver name.
inline constexpr const wchar_t* kDriverKeyPrefix = L"Software\\KOLBA\\ORVA\\Driver\\";
// The installation profile's key in the setup data: one value per model, naming its data file.
inline constexpr const wchar_t* kProfileKey = L"Software\\KOLBA\\ORVA\\Profile";

BOOL OpenPrinterForUse(const wchar_t* printer, HANDLE* handle, PRINTER_DEFAULTSW* defaults);
int GetPrinterDriverAndPort(const wchar_t* printer, wchar_t* driver, std::size_t driverCapacity, wchar_t* port,
                            std::size_t portCapacity);
int GetPrinterDriverName(const wchar_t* printer, wchar_t* driver, std::size_t capacity);
// The model identifier: the driver key's "ModelID", always asked of the printer's setup data.
int GetModelIDFromDriver(const wchar_t* printer, const wchar_t* driver, wchar_t* model, std::size_t modelCapacity);
int GetModelIDFromDriver(const SetupDataSource& setupData, const wchar_t* driver, wchar_t* model,
                         std::size_t modelCapacity);

// Lookups of the installed suite's components; each writes into out (capacity characters), 1 on success.
// A model identifier is required throughout although only the data file lookups use it. Each form that takes
// a printer name asks the printer's setup data when one is named, otherwise the driver's
// (SetupDataSource::OfPrinterOrDriver); the other takes the setup data already resolved.
int GetDriverRegValue(wchar_t* out, std::size_t capacity, const wchar_t* valueName, const wchar_t* driver,
                      const wchar_t* model, const wchar_t* printer);
int GetDriverRegValue(wchar_t* out, std::size_t capacity, const wchar_t* valueName, const wchar_t* driver,
                      const wchar_t* model, const SetupDataSource& setupData);
int GetInstallPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                   const wchar_t* printer);
int GetInstallPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                   const SetupDataSource& setupData);
int GetComponentPath(wchar_t* out, std::size_t capacity, const wchar_t* valueName, const wchar_t* defaultName,
                     const wchar_t* driver, const wchar_t* model, const wchar_t* printer);
int GetComponentPath(wchar_t* out, std::size_t capacity, const wchar_t* valueName, const wchar_t* defaultName,
                     const wchar_t* driver, const wchar_t* model, const SetupDataSource& setupData);
int GetDatPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model, const wchar_t* printer);
int GetDatPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
               const SetupDataSource& setupData);
int GetPrnDllPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                  const wchar_t* printer);
int GetPrnDllPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                  const SetupDataSource& setupData);
int GetResDllPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                  const wchar_t* printer);
int GetResDllPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                  const SetupDataSource& setupData);
int GetBmpDllPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                  const wchar_t* printer);
int GetBmpDllPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                  const SetupDataSource& setupData);
int GetMainExePath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                   const wchar_t* printer);
int GetMainExePath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                   const SetupDataSource& setupData);
