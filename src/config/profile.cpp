/*
 * Finds where an installed printer driver's parts lie, and asks the spooler for a printer's driver
 * and port. The lookups build on one another: GetDriverRegValue reads the driver's key,
 * GetInstallPath and GetComponentPath turn its values into paths that exist, GetDatPath finds the
 * model's data file, and the library lookups join a file name read with its help to the
 * installation folder. The setup data source is resolved once, in the outer call, and handed down,
 * so the steps of one lookup agree.
 */
#include "config/profile.h"

#include <winspool.h>

#include <cwchar>
#include <memory>
#include <new>

#include "base/bounded_text.h"
#include "base/spooler_read.h"
#include "base/unique_handle.h"
#include "config/language.h"

// Without defaults the printer is opened with PRINTER_ACCESS_USE, which does not ask for the right
// to administer it. On success the handle is the caller's to close.
BOOL OpenPrinterForUse(const wchar_t* printer, HANDLE* handle, PRINTER_DEFAULTSW* defaults)
{
    PRINTER_DEFAULTSW use = {nullptr, nullptr, PRINTER_ACCESS_USE};
    return OpenPrinterW(const_cast<wchar_t*>(printer), handle, defaults != nullptr ? defaults : &use);
}

namespace {

// The printer's level-2 record in a block of its own; empty when the printer cannot be asked.
SpoolerAnswer PrinterInfo2(const wchar_t* printer)
{
    // A null name would make OpenPrinterW open the print server instead of a printer, so a missing
    // name is turned away first.
    if (printer == nullptr || printer[0] == L'\0') return SpoolerAnswer();
    UniquePrinter handle;
    if (!OpenPrinterForUse(printer, handle.put(), nullptr)) return SpoolerAnswer();
    return ReadPrinterInfo(handle.get(), 2);
}

bool CopyField(wchar_t* out, std::size_t capacity, const wchar_t* field)
{
    return field != nullptr && CopyBounded(out, capacity, field);
}

// Empties out so that no half-built path is left behind; the false becomes 0 in the functions
// returning int.
bool Fail(wchar_t* out, std::size_t capacity)
{
    if (out != nullptr && capacity > 0) out[0] = L'\0';
    return false;
}

bool IsEmpty(const wchar_t* text)
{
    return text == nullptr || text[0] == L'\0';
}

// A library named in the model section of the data file, placed in the installation folder. Without an
// installation folder there is no path: a library is never looked for relative to the current folder.
int LibraryPath(wchar_t* out, std::size_t capacity, const wchar_t* fileName, const wchar_t* driver,
                const wchar_t* model, const SetupDataSource& setupData)
{
    wchar_t folder[kTextCapacity];
    if (!GetInstallPath(folder, kTextCapacity, driver, model, setupData)) return Fail(out, capacity);
    return JoinBounded(out, capacity, folder, fileName) ? 1 : Fail(out, capacity);
}

// Finds the data file first, then reads key from its section named after the model. A step that
// fails leaves out empty and gives 0.
int ModelLibraryPath(wchar_t* out, std::size_t capacity, const wchar_t* key, const wchar_t* driver,
                     const wchar_t* model, const SetupDataSource& setupData)
{
    if (out == nullptr || capacity == 0) return 0;
    wchar_t datPath[kTextCapacity];
    if (!GetDatPath(datPath, kTextCapacity, driver, model, setupData) || datPath[0] == L'\0')
        return Fail(out, capacity);
    wchar_t value[kTextCapacity] = {};
    // The length leaves out the terminating zero, so a value cut to fit reports one less than the
    // capacity: 99 for a buffer of 100.
    const DWORD length = GetPrivateProfileStringW(model, key, L"", value, kTextCapacity, datPath);
    // A value that fills the buffer may have been cut, so it counts as absent.
    if (length == 0 || length >= kTextCapacity - 1) return Fail(out, capacity);
    return LibraryPath(out, capacity, value, driver, model, setupData);
}

// The profile's rule for a printer name: its setup data when one is named, otherwise the driver's.
SetupDataSource ProfileSource(const wchar_t* driver, const wchar_t* printer) noexcept
{
    // The argument order turns round here; both are plain strings, so a swap would still compile.
    return SetupDataSource::OfPrinterOrDriver(printer, driver);
}

}  // namespace

int GetPrinterDriverName(const wchar_t* printer, wchar_t* driver, std::size_t capacity)
{
    if (driver == nullptr || capacity == 0) return 0;
    driver[0] = L'\0';
    const SpoolerAnswer block = PrinterInfo2(printer);
    if (!block) return 0;
    // The record's string pointers lead into block, so block must live until the field is copied.
    const auto* info = block.As<PRINTER_INFO_2W>();
    return CopyField(driver, capacity, info->pDriverName) ? 1 : 0;
}

int GetPrinterDriverAndPort(const wchar_t* printer, wchar_t* driver, std::size_t driverCapacity, wchar_t* port,
                            std::size_t portCapacity)
{
    if (driver == nullptr || port == nullptr || driverCapacity == 0 || portCapacity == 0) return 0;
    driver[0] = port[0] = L'\0';
    const SpoolerAnswer block = PrinterInfo2(printer);
    if (!block) return 0;
    const auto* info = block.As<PRINTER_INFO_2W>();
    // Both copies run before their results are combined; joined directly with ||, a driver that
    // was found would leave the port uncopied.
    const bool haveDriver = CopyField(driver, driverCapacity, info->pDriverName);
    const bool havePort = CopyField(port, portCapacity, info->pPortName);
    // One field is enough for 1, so the result does not tell which of the two was found.
    return haveDriver || havePort ? 1 : 0;
}

int GetModelIDFromDriver(const wchar_t* printer, const wchar_t* driver, wchar_t* model, std::size_t modelCapacity)
{
    return GetModelIDFromDriver(SetupDataSource::OfPrinter(printer), driver, model, modelCapacity);
}

// The result is 1 on every path, so callers must look for an empty model to learn that no
// identifier was found.
int GetModelIDFromDriver(const SetupDataSource& setupData, const wchar_t* driver, wchar_t* model,
                         std::size_t modelCapacity)
{
    if (model == nullptr || modelCapacity == 0) return 1;
    model[0] = L'\0';
    wchar_t keyPath[kTextCapacity];
    if (!JoinBounded(keyPath, kDriverKeyPrefix, driver != nullptr ? driver : L"")) return 1;
    const WideString value = setupData.Value(keyPath, L"ModelID");
    // An identifier that does not fit is dropped whole, since a cut one could name a different
    // model.
    if (!CopyBounded(model, modelCapacity, value.c_str())) model[0] = L'\0';
    return 1;
}

int GetDriverRegValue(wchar_t* out, std::size_t capacity, const wchar_t* valueName, const wchar_t* driver,
                      const wchar_t* model, const wchar_t* printer)
{
    return GetDriverRegValue(out, capacity, valueName, driver, model, ProfileSource(driver, printer));
}

int GetDriverRegValue(wchar_t* out, std::size_t capacity, const wchar_t* valueName, const wchar_t* driver,
                      const wchar_t* model, const SetupDataSource& setupData)
{
    if (out == nullptr || capacity == 0) return 0;
    out[0] = L'\0';
    if (IsEmpty(driver) || IsEmpty(model)) return 0;
    wchar_t keyPath[kTextCapacity];
    if (!JoinBounded(keyPath, kDriverKeyPrefix, driver)) return 0;
    const WideString value = setupData.Value(keyPath, valueName);
    if (value.empty()) return 0;
    return CopyBounded(out, capacity, value.c_str()) ? 1 : 0;
}

int GetInstallPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                   const wchar_t* printer)
{
    return GetInstallPath(out, capacity, driver, model, ProfileSource(driver, printer));
}

int GetInstallPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                   const SetupDataSource& setupData)
{
    if (out == nullptr || capacity == 0) return 0;
    out[0] = L'\0';
    wchar_t folder[kTextCapacity];
    if (IsEmpty(model) || !GetDriverRegValue(folder, kTextCapacity, L"InstallPath", driver, model, setupData)) return 0;
    std::size_t length = BoundedLength(folder, kTextCapacity);
    if (length > 0 && folder[length - 1] == L'\\') folder[--length] = L'\0';
    if (!FileExists(folder)) return 0;
    return JoinBounded(out, capacity, folder, L"\\") ? 1 : 0;
}

int GetComponentPath(wchar_t* out, std::size_t capacity, const wchar_t* valueName, const wchar_t* defaultName,
                     const wchar_t* driver, const wchar_t* model, const wchar_t* printer)
{
    return GetComponentPath(out, capacity, valueName, defaultName, driver, model, ProfileSource(driver, printer));
}

// The registry value counts only while it names an existing file; a stale or missing one falls
// back to defaultName in the installation folder.
int GetComponentPath(wchar_t* out, std::size_t capacity, const wchar_t* valueName, const wchar_t* defaultName,
                     const wchar_t* driver, const wchar_t* model, const SetupDataSource& setupData)
{
    if (out == nullptr || capacity == 0) return 0;
    if (GetDriverRegValue(out, capacity, valueName, driver, model, setupData) && FileExists(out)) return 1;
    wchar_t folder[kTextCapacity];
    if (!GetInstallPath(folder, kTextCapacity, driver, model, setupData)) return Fail(out, capacity);
    if (!JoinBounded(out, capacity, folder, defaultName != nullptr ? defaultName : L"")) return 0;
    // The joined path stays in out even when this test fails, so callers must go by the result,
    // not the text.
    return FileExists(out);
}

int GetDatPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model, const wchar_t* printer)
{
    return GetDatPath(out, capacity, driver, model, ProfileSource(driver, printer));
}

int GetDatPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
               const SetupDataSource& setupData)
{
    if (out == nullptr || capacity == 0) return 0;
    out[0] = L'\0';
    if (IsEmpty(driver) || IsEmpty(model)) return 0;
    // The driver's own Profile value comes first; the key shared by the models is read only when
    // this search fails.
    if (GetComponentPath(out, capacity, L"Profile", L"", driver, model, setupData)) return 1;
    const WideString value = setupData.Value(kProfileKey, model);
    // The search above can leave a path it tried in out, so it is emptied before giving up.
    if (value.empty()) return Fail(out, capacity);
    // This path is handed back as stored, with no test that the file exists.
    return CopyBounded(out, capacity, value.c_str()) ? 1 : 0;
}

int GetPrnDllPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                  const wchar_t* printer)
{
    return GetPrnDllPath(out, capacity, driver, model, ProfileSource(driver, printer));
}

int GetPrnDllPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                  const SetupDataSource& setupData)
{
    return ModelLibraryPath(out, capacity, L"PrnDll", driver, model, setupData);
}

int GetBmpDllPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                  const wchar_t* printer)
{
    return GetBmpDllPath(out, capacity, driver, model, ProfileSource(driver, printer));
}

int GetBmpDllPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                  const SetupDataSource& setupData)
{
    return ModelLibraryPath(out, capacity, L"BmpDll", driver, model, setupData);
}

int GetResDllPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                  const wchar_t* printer)
{
    return GetResDllPath(out, capacity, driver, model, ProfileSource(driver, printer));
}

int GetResDllPath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                  const SetupDataSource& setupData)
{
    if (out == nullptr || capacity == 0) return 0;
    wchar_t datPath[kTextCapacity];
    if (!GetDatPath(datPath, kTextCapacity, driver, model, setupData) || datPath[0] == L'\0')
        return Fail(out, capacity);
    wchar_t fileName[kTextCapacity];
    // GetLanguageSetting reports success with 0, the reverse of the lookups here.
    if (GetLanguageSetting(L"ResDll", fileName, kTextCapacity, datPath) != 0) return Fail(out, capacity);
    return LibraryPath(out, capacity, fileName, driver, model, setupData);
}

int GetMainExePath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                   const wchar_t* printer)
{
    return GetMainExePath(out, capacity, driver, model, ProfileSource(driver, printer));
}

int GetMainExePath(wchar_t* out, std::size_t capacity, const wchar_t* driver, const wchar_t* model,
                   const SetupDataSource& setupData)
{
    return GetComponentPath(out, capacity, L"Q_SRUN", L"Q_S20RN1.EXE", driver, model, setupData);
}
