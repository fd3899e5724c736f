#pragma once
// Finds a printer driver's directory, data file and setup-data file through the spooler.
#include <windows.h>
#include <winspool.h>

#include "base/bounded_text.h"
#include "base/spooler_read.h"

// The spooler's own records of a driver: read by printer (one open of the printer) or found by name in the
// driver list. On failure error holds the error of the step that failed, ERROR_SUCCESS when nothing failed but
// the spooler had no such record.
struct PrinterDriverRecord {
    SpoolerAnswer answer;
    const DRIVER_INFO_3W* info = nullptr;  // into the answer; null when there is none
    DWORD error = ERROR_SUCCESS;
};
[[nodiscard]] PrinterDriverRecord ReadPrinterDriverRecord(const wchar_t* printer) noexcept;

// How a driver's name is compared with the names in the spooler's list. A printer reports its driver's name as
// it was spelled when the printer was added, while the list keeps the spelling the driver was installed with.
enum class DriverNameMatch { Exact, IgnoreCase };
struct ListedDriverRecord {
    SpoolerAnswer answer;
    const DRIVER_INFO_2W* info = nullptr;  // the first record of that name, into the answer; null when none
    DWORD error = ERROR_SUCCESS;           // of the listing; ERROR_SUCCESS also when it held no such driver
};
[[nodiscard]] ListedDriverRecord FindDriverRecord(const wchar_t* driver, DriverNameMatch match) noexcept;

// What the spooler says of a printer's driver, asked with one open of the printer.
struct DriverFacts {
    WideString name;
    WideString directory;  // of the driver file
    WideString dataFile;   // placed into the directory when it names none of its own
};

class DriverFileLocator {
public:
    virtual ~DriverFileLocator() = default;

    // On failure, *error (when given) holds the error of the step that failed, ERROR_SUCCESS when nothing
    // failed but the spooler or the data file had no such entry (see lookup_fault.h).
    [[nodiscard]] bool GetDriverFacts(const wchar_t* printer, DriverFacts* facts, DWORD* error = nullptr);
    // The setup-data file and the driver directory: for a printer with one open, for a driver with one listing.
    [[nodiscard]] bool LocateSetupDataByPrinter(const wchar_t* printer, WideString* path, WideString* directory,
                                                DWORD* error = nullptr);
    [[nodiscard]] bool LocateSetupDataByDriver(const wchar_t* driver, WideString* path, WideString* directory,
                                               DWORD* error = nullptr);

    [[nodiscard]] bool GetDriverDirectory(const wchar_t* printer, WideString* directory);
    [[nodiscard]] bool GetDriverDataFile(const wchar_t* printer, WideString* dataFile);
    [[nodiscard]] bool GetDriverName(const wchar_t* printer, WideString* driver);
    [[nodiscard]] bool GetDriverFiles(const wchar_t* driver, WideString* dataFile, WideString* directory,
                                      DWORD* error = nullptr);
    [[nodiscard]] bool GetSetupDataFileByPrinter(const wchar_t* printer, WideString* path);
    [[nodiscard]] bool GetSetupDataFileByDriver(const wchar_t* driver, WideString* path);
};

// The pure rules, for tests: a driver path's directory (cut at its last backslash, whole without one),
// a data file placed into the directory when it has none of its own, and the setup-data file name
// always placed into the directory when there is one.
WideString DirectoryOfDriverPath(const WideString& driverPath);
WideString PlaceDataFile(const WideString& dataFile, const WideString& directory);
WideString PlaceSetupDataFile(const WideString& name, const WideString& directory);
