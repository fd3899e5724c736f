/*
 * Asks the print spooler for a printer's or driver's record and works out from it the driver
 * directory, the data file and the setup-data file that the data file names. By printer, the
 * record is a level-3 read of the opened printer; by driver name, it comes from the level-2 driver
 * list. Both routes pass the data file to ReadSetupDataName and join the name it returns to the
 * driver directory. A record read by printer is also copied into the thread's innermost
 * DriverRecordScope, so a later search by driver name ignoring case can be answered without
 * listing the drivers.
 */
#include "setupdata/driver_file_locator.h"

#include <winspool.h>

#include <cwchar>
#include <iterator>
#include <new>
#include <optional>
#include <utility>

#include "base/unique_handle.h"

#include "base/windows_version.h"

namespace {

constexpr DWORD kSetupNameChars = 64;  // the setup-data file name is kept to 63 characters

enum class DriverField { DriverPath, DataFile, Name };

// A failed step: its error kept for the caller, taken before any clean-up can change it.
bool Failed(DWORD* error, DWORD code)
{
    if (error != nullptr) *error = code;
    return false;
}

bool FailedWithLastError(DWORD* error)
{
    return Failed(error, GetLastError());
}

// The driver's level-3 record of the printer, from one open; false when the spooler gives none.
template <typename Use>
bool WithPrinterDriverInfo(const wchar_t* printer, Use use, DWORD* error = nullptr)
{
    // The record owns the block that info points into, so the callback must copy what it needs;
    // its pointers are dead once this function returns.
    const PrinterDriverRecord record = ReadPrinterDriverRecord(printer);
    if (record.info == nullptr) return Failed(error, record.error);
    use(*record.info);
    return true;
}

WideString TextOf(const wchar_t* field)
{
    // Null and empty come out alike here; callers test only for empty. Field, further down, keeps
    // the two apart.
    return field != nullptr ? WideString(field) : WideString();
}

// Each call opens the printer again, so two fields fetched this way come from two separate reads.
// GetDriverFacts takes all its fields from one.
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
    return ReadWindowsVersion().IsNt();
}

// The setup-data file's name from the driver's data file (an initialisation file). When it is empty, *error
// tells a data file that could not be read (held open without sharing: 32) from one without the key.
WideString ReadSetupDataName(const WideString& dataFile, const WideString& driver, DWORD* error = nullptr)
{
    wchar_t text[kSetupNameChars] = {};
    const bool nt = IsNtPlatform();
    // Off NT the driver's name is the section to read, so without it there is nothing to ask for.
    // That counts as a missing entry, not as a failed read.
    if (!nt && driver.empty()) {
        Failed(error, ERROR_SUCCESS);
        return {};
    }
    // An empty result alone does not tell a missing key from an unreadable file. The last error is
    // cleared first, so that on NT a code left by an earlier call is not reported as the cause.
    SetLastError(ERROR_SUCCESS);
    if (nt)
        GetPrivateProfileStringW(L"User Mode Printer Driver Information", L"SADatI", L"", text, kSetupNameChars,
                                 dataFile.c_str());
    else
        GetPrivateProfileStringW(driver.c_str(), L"52", L"", text, kSetupNameChars, dataFile.c_str());
    if (text[0] == L'\0') FailedWithLastError(error);
    WideString name = text;
    if (nt) return name;
    // Off NT the value may hold more than the name, separated by commas: "a.dat,x" gives "a.dat",
    // and ",x" gives an empty name.
    const std::size_t comma = name.find(L',');
    if (comma != WideString::npos) name.resize(comma);
    if (name.empty()) Failed(error, ERROR_SUCCESS);
    return name;
}

}  // namespace

WideString DirectoryOfDriverPath(const WideString& driverPath)
{
    // The result has no trailing backslash, which the joins below rely on when they add one:
    // "C:\d\3\x.dll" gives "C:\d\3", and "C:\x.dll" gives "C:".
    const std::size_t slash = driverPath.rfind(L'\\');
    return slash == WideString::npos ? driverPath : driverPath.substr(0, slash);
}

WideString PlaceDataFile(const WideString& dataFile, const WideString& directory)
{
    // Any backslash counts as a path of its own, so "sub\a.ini" is returned unchanged and stays
    // relative.
    if (dataFile.find(L'\\') != WideString::npos || directory.empty()) return dataFile;
    return directory + L"\\" + dataFile;
}

WideString PlaceSetupDataFile(const WideString& name, const WideString& directory)
{
    // An empty name must leave before the join; otherwise the directory plus a backslash would
    // pass for a found file. Unlike in PlaceDataFile, a backslash in the name does not prevent the
    // join.
    if (name.empty()) return {};
    return directory.empty() ? name : directory + L"\\" + name;
}

// Holds copies of the texts, because the spooler's block they came from is released together with
// the PrinterDriverRecord that owns it.
struct DriverRecordScope::Kept {
    WideString printer;
    DWORD version = 0;
    // The fields a list record has; a field the spooler gave as null stays absent.
    std::optional<WideString> name, environment, driverPath, dataFile, configFile;
};

// The friend through which the free functions of this file reach a scope's private list.
struct DriverRecordAccess {
    static std::vector<DriverRecordScope::Kept>& Records(DriverRecordScope& scope) { return scope.m_kept; }
};

namespace {

// Null means that no scope is open: nothing is kept, and driver searches go to the list. As the
// pointer belongs to the thread, the kept records need no lock.
thread_local DriverRecordScope* t_driverRecords = nullptr;  // the innermost scope of this thread

using Kept = DriverRecordScope::Kept;

// Keeps null distinct from empty, so that ListedFromKept can give back a null pointer where the
// spooler gave one.
std::optional<WideString> Field(const wchar_t* text)
{
    return text != nullptr ? std::optional<WideString>(text) : std::nullopt;
}

void KeepRecord(const wchar_t* printer, const DRIVER_INFO_3W& info) noexcept
{
    if (t_driverRecords == nullptr) return;
    try {
        // The copy is complete before the list is touched, so running out of memory here leaves
        // the earlier records as they were.
        Kept kept{printer,
                  info.cVersion,
                  Field(info.pName),
                  Field(info.pEnvironment),
                  Field(info.pDriverPath),
                  Field(info.pDataFile),
                  Field(info.pConfigFile)};
        std::vector<Kept>& all = DriverRecordAccess::Records(*t_driverRecords);
        // Printer names are compared exactly, here and in KeptRecordOfPrinter, so one printer
        // asked for under two spellings gets two records.
        std::erase_if(all, [&kept](const Kept& other) { return other.printer == kept.printer; });  // the newest
        all.push_back(std::move(kept));
    } catch (const std::bad_alloc&) {
        // Not kept: a later search lists the drivers, as outside a scope.
    }
}

// The first kept record with this driver name answers, whichever printer it was read for; records
// without a name are passed over. The pointer leads into the scope's vector and is good only until
// the next KeepRecord or the end of the scope.
const Kept* KeptRecordOfDriver(const wchar_t* driver) noexcept
{
    if (t_driverRecords == nullptr || driver == nullptr) return nullptr;
    for (const Kept& kept : DriverRecordAccess::Records(*t_driverRecords))
        if (kept.name && lstrcmpiW(kept.name->c_str(), driver) == 0) return &kept;
    return nullptr;
}

// Looks in the innermost scope only: a record held by an outer scope is not seen, and the printer
// is read again. The pointer has the same short life as that of KeptRecordOfDriver.
const Kept* KeptRecordOfPrinter(const wchar_t* printer) noexcept
{
    if (t_driverRecords == nullptr || printer == nullptr) return nullptr;
    for (const Kept& kept : DriverRecordAccess::Records(*t_driverRecords))
        if (kept.printer == printer) return &kept;
    return nullptr;
}

// The kept record as the list would give it: one DRIVER_INFO_2W with its texts in a block of its own. False
// when there is no memory for the block.
bool ListedFromKept(const Kept& kept, ListedDriverRecord* record) noexcept
{
    // This order must match that of targets below, since the copy loop pairs the two arrays by
    // index.
    const std::optional<WideString>* const fields[] = {&kept.name, &kept.environment, &kept.driverPath, &kept.dataFile,
                                                       &kept.configFile};
    // One block holds the structure and, behind it, each present text with its terminator: a name
    // of 3 characters adds (3 + 1) * 2 = 8 bytes.
    SIZE_T bytes = sizeof(DRIVER_INFO_2W);
    for (const std::optional<WideString>* field : fields)
        if (field->has_value()) bytes += ((*field)->size() + 1) * sizeof(wchar_t);
    // The block must be zeroed: a field skipped in the loop below is never written and has to read
    // as a null pointer.
    UniqueHeapMem block = AllocateZeroed(bytes);
    if (!block) return false;
    auto* info = static_cast<DRIVER_INFO_2W*>(block.get());
    info->cVersion = kept.version;
    LPWSTR* const targets[] = {&info->pName, &info->pEnvironment, &info->pDriverPath, &info->pDataFile,
                               &info->pConfigFile};
    auto* text = reinterpret_cast<wchar_t*>(info + 1);
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        if (!fields[i]->has_value()) continue;
        const WideString& value = **fields[i];
        // The extra character copies the terminator, which the size above already allows for.
        std::wmemcpy(text, value.c_str(), value.size() + 1);
        *targets[i] = text;
        text += value.size() + 1;
    }
    // The caller's record is touched only now that nothing can fail. Moving the owner does not
    // move the heap block, so info and the text pointers inside it stay valid.
    record->answer.block = std::move(block);
    record->answer.count = 1;
    record->info = info;
    record->error = ERROR_SUCCESS;
    return true;
}

}  // namespace

// Scopes form a chain through m_pOuter and must end on the thread that opened them, in reverse
// order of opening, as local variables do. Any other order would leave t_driverRecords pointing at
// a scope that is gone.
DriverRecordScope::DriverRecordScope() noexcept : m_pOuter(t_driverRecords)
{
    t_driverRecords = this;
}

DriverRecordScope::~DriverRecordScope()
{
    t_driverRecords = m_pOuter;
}

void KeepPrinterDriverRecord(const wchar_t* printer) noexcept
{
    // Without a scope the read would be wasted, so the printer is not even opened. A failed read
    // keeps nothing, so the next call for the same printer tries again.
    if (t_driverRecords == nullptr || printer == nullptr || printer[0] == L'\0' ||
        KeptRecordOfPrinter(printer) != nullptr)
        return;
    (void)ReadPrinterDriverRecord(printer);  // kept by the read
}

bool KeptPrinterDriverName(const wchar_t* printer, wchar_t* driver, std::size_t capacity) noexcept
{
    if (driver == nullptr || capacity == 0) return false;
    // Emptied before the search, so a caller that finds no kept record still has a terminated
    // string.
    driver[0] = L'\0';
    const Kept* kept = KeptRecordOfPrinter(printer);
    return kept != nullptr && kept->name && !kept->name->empty() && CopyBounded(driver, capacity, kept->name->c_str());
}

PrinterDriverRecord ReadPrinterDriverRecord(const wchar_t* printer) noexcept
{
    PrinterDriverRecord record;
    if (printer == nullptr || printer[0] == L'\0') {
        record.error = GetLastError();
        return record;
    }
    // Asks for no more than the right to use the printer, so an account that may print but not
    // administer it can still read the record.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE opened = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(printer), &opened, &defaults)) {
        record.error = GetLastError();
        return record;
    }
    // The printer is closed on return; the record stays usable because info points into the
    // answer's own block, not into anything tied to the handle.
    const UniquePrinter handle(opened);
    record.answer = ReadPrinterDriverInfo(handle.get(), 3);
    record.error = record.answer.error;
    record.info = record.answer.As<DRIVER_INFO_3W>();
    // The one place where records enter a scope, so every reader by printer in this file feeds
    // later driver searches.
    if (record.info != nullptr) KeepRecord(printer, *record.info);
    return record;
}

namespace {

ListedDriverRecord FindDriverRecordIn(const wchar_t* environment, const wchar_t* driver, DriverNameMatch match)
{
    ListedDriverRecord record;
    record.answer = ReadPrinterDrivers(2, environment);
    // Set before the search and not changed by it: a null info with ERROR_SUCCESS means that the
    // listing worked but held no such name.
    record.error = record.answer.error;
    const auto* records = record.answer.As<DRIVER_INFO_2W>();
    if (records == nullptr || driver == nullptr) return record;
    for (DWORD i = 0; i < record.answer.count; ++i) {
        const wchar_t* name = records[i].pName;
        if (name == nullptr) continue;
        if (match == DriverNameMatch::IgnoreCase ? lstrcmpiW(name, driver) == 0 : std::wcscmp(name, driver) == 0) {
            // Points into the array inside the answer, so the answer has to be kept for as long as
            // info is used.
            record.info = &records[i];
            break;
        }
    }
    return record;
}

}  // namespace

// Tries up to three sources in turn: a record kept in the scope, the default environment's list,
// then the native environment's list.
ListedDriverRecord FindDriverRecord(const wchar_t* driver, DriverNameMatch match) noexcept
{
    if (match == DriverNameMatch::IgnoreCase)
        if (const Kept* kept = KeptRecordOfDriver(driver)) {
            ListedDriverRecord record;
            // If there is no memory for the copy, control falls through to the ordinary listing.
            if (ListedFromKept(*kept, &record)) return record;
        }
    ListedDriverRecord record = FindDriverRecordIn(nullptr, driver, match);
    // A 32-bit program on a 64-bit system: the drivers installed there are the system's own.
    const wchar_t* native = NativePrintEnvironment();
    if (record.info == nullptr && driver != nullptr && native != nullptr) {
        ListedDriverRecord nativeRecord = FindDriverRecordIn(native, driver, match);
        // The native result wins if it found the driver or if the first listing gave no answer at
        // all. Otherwise the first listing stays, together with its error.
        if (nativeRecord.info != nullptr || !record.answer) record = std::move(nativeRecord);
    }
    return record;
}

bool DriverFileLocator::GetDriverFacts(const wchar_t* printer, DriverFacts* facts, DWORD* error)
{
    if (facts == nullptr) return Failed(error, ERROR_INVALID_PARAMETER);
    *facts = DriverFacts();
    if (printer == nullptr || printer[0] == L'\0') return Failed(error, ERROR_INVALID_PRINTER_NAME);
    // True means only that the spooler gave a record. Each of its fields may still be empty, so
    // callers have to test the ones they need.
    return WithPrinterDriverInfo(
        printer,
        [facts](const DRIVER_INFO_3W& info) {
            facts->name = TextOf(info.pName);
            const WideString driverPath = TextOf(info.pDriverPath);
            // The directory has to be set before the data file, which is placed into it:
            // "C:\d\3\p.dll" with "p.ini" gives "C:\d\3\p.ini".
            if (!driverPath.empty()) facts->directory = DirectoryOfDriverPath(driverPath);
            const WideString dataFile = TextOf(info.pDataFile);
            if (!dataFile.empty()) facts->dataFile = PlaceDataFile(dataFile, facts->directory);
        },
        error);
}

bool DriverFileLocator::LocateSetupDataByPrinter(const wchar_t* printer, WideString* path, WideString* directory,
                                                 DWORD* error)
{
    if (path == nullptr || directory == nullptr) return Failed(error, ERROR_INVALID_PARAMETER);
    // Both results stay empty on every failure below, because they are filled only after the
    // setup-data name has been read.
    path->clear();
    directory->clear();
    DriverFacts facts;
    if (!GetDriverFacts(printer, &facts, error)) return false;
    // A record without a data file is an answer, not a fault, hence no error code.
    if (facts.dataFile.empty()) return Failed(error, ERROR_SUCCESS);
    const WideString name = ReadSetupDataName(facts.dataFile, IsNtPlatform() ? WideString() : facts.name, error);
    if (name.empty()) return false;
    *path = PlaceSetupDataFile(name, facts.directory);
    *directory = facts.directory;
    return !path->empty();
}

// GetDriverFiles fills the directory before the setup-data name is read, so unlike the search by
// printer this one can return false with a directory set.
bool DriverFileLocator::LocateSetupDataByDriver(const wchar_t* driver, WideString* path, WideString* directory,
                                                DWORD* error)
{
    if (path == nullptr || directory == nullptr) return Failed(error, ERROR_INVALID_PARAMETER);
    path->clear();
    directory->clear();
    WideString dataFile;
    DWORD listError = ERROR_SUCCESS;
    (void)GetDriverFiles(driver, &dataFile, directory, &listError);  // only the data file decides
    if (dataFile.empty()) return Failed(error, listError);
    // The driver name cannot be null here: GetDriverFiles leaves the data file empty for a null
    // name, and the check above has then returned.
    const WideString name = ReadSetupDataName(dataFile, driver, error);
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

// Opens the printer once for the file and, if the file names no directory, a second time for the
// driver's directory.
bool DriverFileLocator::GetDriverDataFile(const wchar_t* printer, WideString* dataFile)
{
    if (dataFile == nullptr) return false;
    dataFile->clear();
    if (printer == nullptr || printer[0] == L'\0') return false;
    const WideString file = PrinterDriverField(printer, DriverField::DataFile);
    if (file.empty()) return false;
    WideString directory;
    // Without a directory the file stays as named.
    if (file.find(L'\\') == WideString::npos) (void)GetDriverDirectory(printer, &directory);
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

bool DriverFileLocator::GetDriverFiles(const wchar_t* driver, WideString* dataFile, WideString* directory, DWORD* error)
{
    if (dataFile == nullptr || directory == nullptr) return Failed(error, ERROR_INVALID_PARAMETER);
    dataFile->clear();
    directory->clear();
    if (driver == nullptr || driver[0] == L'\0') return Failed(error, ERROR_UNKNOWN_PRINTER_DRIVER);
    // The driver must match exactly, code unit for code unit.
    const ListedDriverRecord record = FindDriverRecord(driver, DriverNameMatch::Exact);
    // No error: no driver is installed at all, or none of that name.
    if (record.info == nullptr && record.error != ERROR_SUCCESS) return Failed(error, record.error);
    if (record.info != nullptr) {
        // The directory comes first because the data file below is placed into it.
        if (record.info->pDriverPath != nullptr) *directory = DirectoryOfDriverPath(record.info->pDriverPath);
        if (record.info->pDataFile != nullptr) *dataFile = PlaceDataFile(record.info->pDataFile, *directory);
    }
    // A record with neither field is reported like an unknown driver. One of the two is enough for
    // success, so callers must test the string they depend on.
    if (dataFile->empty() && directory->empty()) return Failed(error, ERROR_UNKNOWN_PRINTER_DRIVER);
    return true;
}

// Follows the same steps as LocateSetupDataByPrinter but opens the printer for each field: on NT
// three times when the data file has no path of its own, elsewhere a fourth time for the driver
// name.
bool DriverFileLocator::GetSetupDataFileByPrinter(const wchar_t* printer, WideString* path)
{
    if (path == nullptr) return false;
    path->clear();
    if (printer == nullptr || printer[0] == L'\0') return false;
    WideString dataFile;
    if (!GetDriverDataFile(printer, &dataFile)) return false;
    WideString driver;
    if (!IsNtPlatform()) (void)GetDriverName(printer, &driver);  // without a name the data file gives none
    const WideString name = ReadSetupDataName(dataFile, driver);
    if (name.empty()) return false;
    WideString directory;
    (void)GetDriverDirectory(printer, &directory);  // without one the name stays as it is
    *path = PlaceSetupDataFile(name, directory);
    return !path->empty();
}

// The same search as LocateSetupDataByDriver, without the directory or the cause of a failure.
bool DriverFileLocator::GetSetupDataFileByDriver(const wchar_t* driver, WideString* path)
{
    if (path == nullptr) return false;
    path->clear();
    if (driver == nullptr || driver[0] == L'\0') return false;
    WideString dataFile;
    WideString directory;
    (void)GetDriverFiles(driver, &dataFile, &directory);  // only the data file decides
    if (dataFile.empty()) return false;
    const WideString name = ReadSetupDataName(dataFile, driver);
    if (name.empty()) return false;
    *path = PlaceSetupDataFile(name, directory);
    return !path->empty();
}
