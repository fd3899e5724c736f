#include "setupdata/driver_file_locator.h"

#include <winspool.h>

#include <memory>
#include <new>

namespace {

constexpr DWORD kSetupNameChars = 64;  // the setup-data file name is kept to 63 characters

// A zero-filled heap block freed on every path.
struct HeapBuffer {
    explicit HeapBuffer(DWORD bytes) : p(static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes))) {}
    ~HeapBuffer()
    {
        if (p != nullptr) HeapFree(GetProcessHeap(), 0, p);
    }
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;
    BYTE* p;
};

enum class DriverField { DriverPath, DataFile, Name };

// The driver's level-3 record of the printer, from one open; false when the spooler gives none.
template <typename Use>
bool WithPrinterDriverInfo(const wchar_t* printer, Use use)
{
    PrinterHandle printerHandle;
    HANDLE handle = nullptr;
    if (!printerHandle.Open(printer, &handle)) return false;
    // The size is learnt without a buffer: some spoolers write a whole record into a one-byte one.
    DWORD needed = 0;
    GetPrinterDriverW(handle, nullptr, 3, nullptr, 0, &needed);
    if (needed == 0) return false;
    HeapBuffer buffer(needed);
    if (buffer.p == nullptr || !GetPrinterDriverW(handle, nullptr, 3, buffer.p, needed, &needed)) return false;
    use(*reinterpret_cast<const DRIVER_INFO_3W*>(buffer.p));
    return true;
}

WideString TextOf(const wchar_t* field)
{
    return field != nullptr ? WideString(field) : WideString();
}

WideString PrinterDriverField(const wchar_t* printer, DriverField which)
{
    WideString value;
    WithPrinterDriverInfo(printer, [&](const DRIVER_INFO_3W& info) {
        value = TextOf(which == DriverField::DriverPath ? info.pDriverPath
                       : which == DriverField::DataFile ? info.pDataFile
                                                        : info.pName);
    });
    return value;
}

bool IsNtPlatform()
{
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return GetVersionExW(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
#pragma GCC diagnostic pop
}

// The setup-data file's name from the driver's data file (an initialisation file).
WideString ReadSetupDataName(const WideString& dataFile, const WideString& driver)
{
    wchar_t text[kSetupNameChars] = {};
    if (IsNtPlatform()) {
        GetPrivateProfileStringW(L"User Mode Printer Driver Information", L"SADatI", L"", text, kSetupNameChars,
                                 dataFile.c_str());
        return text;
    }
    if (driver.empty()) return {};
    GetPrivateProfileStringW(driver.c_str(), L"52", L"", text, kSetupNameChars, dataFile.c_str());
    WideString name = text;
    const std::size_t comma = name.find(L',');
    if (comma != WideString::npos) name.resize(comma);
    return name;
}

}  // namespace

WideString DirectoryOfDriverPath(const WideString& driverPath)
{
    const std::size_t slash = driverPath.rfind(L'\\');
    return slash == WideString::npos ? driverPath : driverPath.substr(0, slash);
}

WideString PlaceDataFile(const WideString& dataFile, const WideString& directory)
{
    if (dataFile.find(L'\\') != WideString::npos || directory.empty()) return dataFile;
    return directory + L"\\" + dataFile;
}

WideString PlaceSetupDataFile(const WideString& name, const WideString& directory)
{
    if (name.empty()) return {};
    return directory.empty() ? name : directory + L"\\" + name;
}

bool PrinterHandle::Open(const wchar_t* printer, HANDLE* handle)
{
    if (printer == nullptr || printer[0] == L'\0' || handle == nullptr) return false;
    Close();
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(const_cast<wchar_t*>(printer), &m_hPrinter, &defaults)) {
        m_hPrinter = nullptr;
        return false;
    }
    *handle = m_hPrinter;
    return true;
}

void PrinterHandle::Close()
{
    if (m_hPrinter != nullptr) ClosePrinter(m_hPrinter);
    m_hPrinter = nullptr;
}

bool DriverFileLocator::GetDriverFacts(const wchar_t* printer, DriverFacts* facts)
{
    if (facts == nullptr) return false;
    *facts = DriverFacts();
    if (printer == nullptr || printer[0] == L'\0') return false;
    return WithPrinterDriverInfo(printer, [facts](const DRIVER_INFO_3W& info) {
        facts->name = TextOf(info.pName);
        const WideString driverPath = TextOf(info.pDriverPath);
        if (!driverPath.empty()) facts->directory = DirectoryOfDriverPath(driverPath);
        const WideString dataFile = TextOf(info.pDataFile);
        if (!dataFile.empty()) facts->dataFile = PlaceDataFile(dataFile, facts->directory);
    });
}

bool DriverFileLocator::LocateSetupDataByPrinter(const wchar_t* printer, WideString* path, WideString* directory)
{
    if (path == nullptr || directory == nullptr) return false;
    path->clear();
    directory->clear();
    DriverFacts facts;
    if (!GetDriverFacts(printer, &facts) || facts.dataFile.empty()) return false;
    const WideString name = ReadSetupDataName(facts.dataFile, IsNtPlatform() ? WideString() : facts.name);
    if (name.empty()) return false;
    *path = PlaceSetupDataFile(name, facts.directory);
    *directory = facts.directory;
    return !path->empty();
}

bool DriverFileLocator::LocateSetupDataByDriver(const wchar_t* driver, WideString* path, WideString* directory)
{
    if (path == nullptr || directory == nullptr) return false;
    path->clear();
    directory->clear();
    WideString dataFile;
    GetDriverFiles(driver, &dataFile, directory);
    if (dataFile.empty()) return false;
    const WideString name = ReadSetupDataName(dataFile, driver);
    if (name.empty()) return false;
    *path = PlaceSetupDataFile(name, *directory);
    return !path->empty();
}

bool DriverFileLocator::GetDriverDirectory(const wchar_t* printer, WideString* directory)
{
    if (directory == nullptr) return false;
    directory->clear();
    if (printer == nullptr || printer[0] == L'\0') return false;
    const WideString driverPath = PrinterDriverField(printer, DriverField::DriverPath);
    if (!driverPath.empty()) *directory = DirectoryOfDriverPath(driverPath);
    return !directory->empty();
}

bool DriverFileLocator::GetDriverDataFile(const wchar_t* printer, WideString* dataFile)
{
    if (dataFile == nullptr) return false;
    dataFile->clear();
    if (printer == nullptr || printer[0] == L'\0') return false;
    const WideString file = PrinterDriverField(printer, DriverField::DataFile);
    if (file.empty()) return false;
    WideString directory;
    if (file.find(L'\\') == WideString::npos) GetDriverDirectory(printer, &directory);
    *dataFile = PlaceDataFile(file, directory);
    return !dataFile->empty();
}

bool DriverFileLocator::GetDriverName(const wchar_t* printer, WideString* driver)
{
    if (driver == nullptr) return false;
    driver->clear();
    if (printer == nullptr || printer[0] == L'\0') return false;
    *driver = PrinterDriverField(printer, DriverField::Name);
    return !driver->empty();
}

bool DriverFileLocator::GetDriverFiles(const wchar_t* driver, WideString* dataFile, WideString* directory)
{
    if (dataFile == nullptr || directory == nullptr) return false;
    dataFile->clear();
    directory->clear();
    if (driver == nullptr || driver[0] == L'\0') return false;
    DWORD needed = 0;
    DWORD count = 0;
    EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &needed, &count);
    if (needed == 0) return false;
    HeapBuffer buffer(needed);
    if (buffer.p == nullptr || !EnumPrinterDriversW(nullptr, nullptr, 3, buffer.p, needed, &needed, &count))
        return false;
    const auto* records = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.p);
    for (DWORD i = 0; i < count; ++i) {
        // The driver must match exactly, code unit for code unit.
        if (records[i].pName == nullptr || WideString(records[i].pName) != driver) continue;
        if (records[i].pDriverPath != nullptr) *directory = DirectoryOfDriverPath(records[i].pDriverPath);
        if (records[i].pDataFile != nullptr) *dataFile = PlaceDataFile(records[i].pDataFile, *directory);
        break;
    }
    return !dataFile->empty() || !directory->empty();
}

bool DriverFileLocator::GetSetupDataFileByPrinter(const wchar_t* printer, WideString* path)
{
    if (path == nullptr) return false;
    path->clear();
    if (printer == nullptr || printer[0] == L'\0') return false;
    WideString dataFile;
    if (!GetDriverDataFile(printer, &dataFile)) return false;
    WideString driver;
    if (!IsNtPlatform()) GetDriverName(printer, &driver);
    const WideString name = ReadSetupDataName(dataFile, driver);
    if (name.empty()) return false;
    WideString directory;
    GetDriverDirectory(printer, &directory);
    *path = PlaceSetupDataFile(name, directory);
    return !path->empty();
}

bool DriverFileLocator::GetSetupDataFileByDriver(const wchar_t* driver, WideString* path)
{
    if (path == nullptr) return false;
    path->clear();
    if (driver == nullptr || driver[0] == L'\0') return false;
    WideString dataFile;
    WideString directory;
    GetDriverFiles(driver, &dataFile, &directory);
    if (dataFile.empty()) return false;
    const WideString name = ReadSetupDataName(dataFile, driver);
    if (name.empty()) return false;
    *path = PlaceSetupDataFile(name, directory);
    return !path->empty();
}
