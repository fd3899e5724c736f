#pragma once
// Finds a printer driver's directory, data file and setup-data file through the spooler.
#include <windows.h>

#include "base/bounded_text.h"

class PrinterHandle {
public:
    PrinterHandle() = default;
    virtual ~PrinterHandle() { Close(); }
    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;

    bool Open(const wchar_t* printer, HANDLE* handle);
    void Close();
    HANDLE Get() const { return m_hPrinter; }

private:
    HANDLE m_hPrinter = nullptr;
};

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
    bool GetDriverFacts(const wchar_t* printer, DriverFacts* facts, DWORD* error = nullptr);
    // The setup-data file and the driver directory: for a printer with one open, for a driver with one listing.
    bool LocateSetupDataByPrinter(const wchar_t* printer, WideString* path, WideString* directory,
                                  DWORD* error = nullptr);
    bool LocateSetupDataByDriver(const wchar_t* driver, WideString* path, WideString* directory,
                                 DWORD* error = nullptr);

    bool GetDriverDirectory(const wchar_t* printer, WideString* directory);
    bool GetDriverDataFile(const wchar_t* printer, WideString* dataFile);
    bool GetDriverName(const wchar_t* printer, WideString* driver);
    bool GetDriverFiles(const wchar_t* driver, WideString* dataFile, WideString* directory, DWORD* error = nullptr);
    bool GetSetupDataFileByPrinter(const wchar_t* printer, WideString* path);
    bool GetSetupDataFileByDriver(const wchar_t* driver, WideString* path);
};

// The pure rules, for tests: a driver path's directory (cut at its last backslash, whole without one),
// a data file placed into the directory when it has none of its own, and the setup-data file name
// always placed into the directory when there is one.
WideString DirectoryOfDriverPath(const WideString& driverPath);
WideString PlaceDataFile(const WideString& dataFile, const WideString& directory);
WideString PlaceSetupDataFile(const WideString& name, const WideString& directory);
