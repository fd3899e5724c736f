#pragma once
// Finds a printer driver's directory, data file and setup-data file through the spooler.
#include <windows.h>
#include <winspool.h>

#include <vector>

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

// While one lives on this thread, the driver records read for printers (ReadPrinterDriverRecord) are kept, and a
// search of the driver list ignoring case, for a driver one of them names, is answered from that record. It is
// the record the list would give: a driver's name is unique within its environment whatever its case, and a
// printer's record comes from the environment the list is searched in first, or from the system's own when the
// first has no driver of that name. So a start reads its printer's driver once instead of listing every driver
// of the machine (a dozen registry reads each) to find the driver's helper library. The answer carries the
// name as the printer's record spells it, and of the versions of the driver in its environment the printer's
// own. An exact search always lists. Scopes nest: an inner one starts empty, and the outer one's records come back when
// it ends. Every setup-data operation (setup_data_cache.h) is one.
class DriverRecordScope {
public:
    DriverRecordScope() noexcept;
    ~DriverRecordScope();
    DriverRecordScope(const DriverRecordScope&) = delete;
    DriverRecordScope& operator=(const DriverRecordScope&) = delete;

    struct Kept;

private:
    friend struct DriverRecordAccess;
    DriverRecordScope* m_pOuter;
    std::vector<Kept> m_kept;
};

// Reads the printer's driver record into this thread's scope, unless the scope holds it already; outside a
// scope it does nothing.
void KeepPrinterDriverRecord(const wchar_t* printer) noexcept;
// The driver's name in the printer's record this thread's scope keeps: the spooler's answer of this operation.
// False when the scope keeps no record of the printer, or the name does not fit.
[[nodiscard]] bool KeptPrinterDriverName(const wchar_t* printer, wchar_t* driver, std::size_t capacity) noexcept;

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
