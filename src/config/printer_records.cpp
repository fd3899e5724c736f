#include "config/printer_records.h"

#include <windows.h>
#include <winspool.h>

#include <cwchar>
#include <utility>

#include "base/bounded_text.h"
#include "base/library_load.h"
#include "base/named_lock.h"
#include "base/spooler_read.h"
#include "base/unique_handle.h"
#include "config/printer_presence.h"
#include "config/profile.h"
#include "contracts/printer_library_export.h"
#include "setupdata/lookup_fault.h"
#include "setupdata/setup_data_cache.h"

namespace {

constexpr DWORD kSettingNew = 0;
constexpr DWORD kSettingRemoving = 255;
constexpr DWORD kTimerDefault = 10;
constexpr int kHighestRecordNumber = 2147483646;
constexpr const wchar_t* kRecordsLockName = L"Q_S40IC_PrinterRecordsLock";
constexpr DWORD kRecordsLockWaitMs = 30000;
constexpr LONG kTreeFailed = -1;

// "Name" is read up to 520 bytes; the spare character keeps even a full, unterminated value terminated.
constexpr DWORD kNameBytes = kTextCapacity * sizeof(wchar_t);
using NameBuffer = wchar_t[kTextCapacity + 1];

const wchar_t* TextOrEmpty(const wchar_t* text)
{
    return text != nullptr ? text : L"";
}

bool IsEmpty(const wchar_t* text)
{
    return text == nullptr || text[0] == L'\0';
}

const wchar_t* TargetOf(int byPort)
{
    return byPort != 0 ? kRecordsByPortKey : kRecordsByPrinterKey;
}

bool JoinKeyPath(wchar_t* out, std::size_t capacity, const wchar_t* parent, const wchar_t* subKey)
{
    return FormatBounded(out, capacity, L"%ls\\%ls", parent, subKey);
}

// RegOpenKeyExW(HKEY_CURRENT_USER, "") gives the hive root itself, which no caller here may write or delete.
LONG OpenUserKey(const wchar_t* path, REGSAM access, UniqueRegKey& key)
{
    if (IsEmpty(path)) return ERROR_INVALID_PARAMETER;
    return RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, access, key.put());
}

LONG CreateUserKey(const wchar_t* path, UniqueRegKey& key, DWORD* disposition)
{
    wchar_t noClass[] = L"";
    return RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                           key.put(), disposition);
}

LONG SetDword(HKEY key, const wchar_t* name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// False when there is no subkey at index, or it has an empty name: either ends a walk.
bool EnumSubKey(HKEY key, DWORD index, wchar_t (&name)[kTextCapacity])
{
    DWORD length = kTextCapacity;
    return RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
           name[0] != L'\0';
}

// Hands each subkey of target that opens with access to visit(subKeyName, record), by rising index, until
// visit returns true. The index advances also when visit deleted the subkey.
template <typename Visit>
void ForEachRecord(HKEY target, REGSAM access, Visit visit)
{
    wchar_t subKey[kTextCapacity];
    for (DWORD index = 0; EnumSubKey(target, index, subKey); ++index) {
        UniqueRegKey record;
        if (RegOpenKeyExW(target, subKey, 0, access, record.put()) != ERROR_SUCCESS) continue;
        if (visit(static_cast<const wchar_t*>(subKey), std::move(record))) return;
    }
}

bool ReadRecordName(HKEY record, NameBuffer& name)
{
    std::wmemset(name, L'\0', kTextCapacity + 1);
    DWORD size = kNameBytes;
    if (RegQueryValueExW(record, L"Name", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size) == ERROR_SUCCESS)
        return true;
    name[0] = L'\0';
    return false;
}

// Records go by their "Name" in any letter case.
bool IsNamed(HKEY record, const wchar_t* name)
{
    NameBuffer recordName;
    return ReadRecordName(record, recordName) && lstrcmpiW(recordName, TextOrEmpty(name)) == 0;
}

bool HasName(HKEY record, NameBuffer& name)
{
    return ReadRecordName(record, name) && name[0] != L'\0';
}

// Such a record can never be found again, so nothing would use it.
bool HasNoName(HKEY record)
{
    NameBuffer name;
    return !HasName(record, name);
}

bool IsStalePrinterRecord(HKEY record)
{
    NameBuffer name;
    if (!HasName(record, name)) return true;
    UniquePrinter printer;
    const PrinterPresence presence = OpenPrinterChecked(name, printer);
    // A record is removed only for a printer that no longer exists, never for a passing fault of the spooler.
    if (presence != PrinterPresence::Present) return presence == PrinterPresence::Gone;
    const SpoolerAnswer block = ReadPrinterInfo(printer.get(), 2);
    if (!block) return false;
    const auto* info = block.As<PRINTER_INFO_2W>();
    return info->pDriverName == nullptr || info->pPrintProcessor == nullptr;
}

int PurgeTarget(const wchar_t* target, bool (*isStale)(HKEY), int (*remove)(const wchar_t*))
{
    UniqueRegKey targetKey;
    if (OpenUserKey(target, KEY_ALL_ACCESS, targetKey) != ERROR_SUCCESS) return -1;
    ForEachRecord(targetKey.get(), KEY_ALL_ACCESS, [&](const wchar_t* subKey, UniqueRegKey record) {
        const bool stale = isStale(record.get());
        record.reset();
        wchar_t path[kTextCapacity];
        if (stale && JoinKeyPath(path, kTextCapacity, target, subKey)) remove(path);
        return false;
    });
    return 0;
}

// ERROR_SUCCESS only when the key itself is gone, so that the walk over index 0 of its parent cannot find the
// same subkey forever.
LONG DeleteTree(const wchar_t* path)
{
    UniqueRegKey key;
    if (OpenUserKey(path, KEY_ALL_ACCESS, key) != ERROR_SUCCESS) return kTreeFailed;
    wchar_t subKey[kTextCapacity];
    while (EnumSubKey(key.get(), 0, subKey)) {
        wchar_t subPath[kTextCapacity];
        if (!JoinKeyPath(subPath, kTextCapacity, path, subKey) || DeleteTree(subPath) != ERROR_SUCCESS)
            return kTreeFailed;
    }
    return RegDeleteKeyW(HKEY_CURRENT_USER, path);
}

int FillNewRecord(HKEY record, const wchar_t* name, const wchar_t* recordPath, wchar_t* path, std::size_t capacity)
{
    const wchar_t* text = TextOrEmpty(name);
    const auto nameBytes = static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t));
    if (RegSetValueExW(record, L"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), nameBytes) != ERROR_SUCCESS)
        return 2;
    if (!CopyBounded(path, capacity, recordPath)) return 5;
    SetDword(record, kRecordSetting, kSettingNew);
    SetDword(record, L"Timer", kTimerDefault);
    DWORD setting = kSettingRemoving;
    DWORD size = sizeof setting;
    const bool confirmed = RegQueryValueExW(record, kRecordSetting, nullptr, nullptr, reinterpret_cast<BYTE*>(&setting),
                                            &size) == ERROR_SUCCESS &&
                           setting == kSettingNew;
    return confirmed ? 0 : 1;
}

// Drive-letter or UNC paths only: the program keeps the current folder out of the library search.
int CallPrSetRegDefaultValue(const wchar_t* library, const wchar_t* printer, const wchar_t* driver, const wchar_t* port,
                             const wchar_t* model)
{
    if (!IsFullyQualifiedPath(library)) return 4;
    UniqueModule module(LoadDriverLibrary(library));
    if (!module) return 4;
    const FARPROC entry = GetProcAddress(module.get(), "PrSetRegDefaultValue");
    if (entry == nullptr) return 5;
    const auto setDefaults = reinterpret_cast<PrinterDefaultsExport>(reinterpret_cast<void*>(entry));
    return setDefaults(TextOrEmpty(printer), TextOrEmpty(driver), TextOrEmpty(port), TextOrEmpty(model), 0, 0, 0);
}

}  // namespace

int FindPrinterRecord(const wchar_t* name, int byPort, wchar_t* path, std::size_t capacity)
{
    const wchar_t* target = TargetOf(byPort);
    UniqueRegKey targetKey;
    if (OpenUserKey(target, KEY_READ, targetKey) != ERROR_SUCCESS) return 4;
    int result = 1;
    ForEachRecord(targetKey.get(), KEY_READ, [&](const wchar_t* subKey, UniqueRegKey record) {
        if (!IsNamed(record.get(), name)) return false;
        result = JoinKeyPath(path, capacity, target, subKey) ? 0 : 1;
        return true;
    });
    return result;
}

int CreatePrinterRecord(const wchar_t* name, int byPort, wchar_t* path, std::size_t capacity)
{
    const wchar_t* target = TargetOf(byPort);
    UniqueRegKey targetKey;
    if (CreateUserKey(target, targetKey, nullptr) != ERROR_SUCCESS) return 4;
    for (int number = 0; number <= kHighestRecordNumber; ++number) {
        wchar_t recordPath[kTextCapacity];
        if (!FormatBounded(recordPath, kTextCapacity, L"%ls\\P%016d", target, number)) return 6;
        UniqueRegKey record;
        DWORD disposition = 0;
        if (CreateUserKey(recordPath, record, &disposition) != ERROR_SUCCESS) return 3;
        if (disposition != REG_OPENED_EXISTING_KEY)
            return FillNewRecord(record.get(), name, recordPath, path, capacity);
    }
    return 1;
}

int DeleteRegTree(const wchar_t* path)
{
    return DeleteTree(path) == kTreeFailed ? -1 : 0;
}

int RemovePrinterRecord(const wchar_t* path)
{
    {
        UniqueRegKey record;
        if (OpenUserKey(path, KEY_ALL_ACCESS, record) != ERROR_SUCCESS) return -1;
        SetDword(record.get(), kRecordSetting, kSettingRemoving);
    }
    DeleteRegTree(path);
    return 0;
}

int PurgePrinterRecords()
{
    const NamedLock lock(kRecordsLockName, kRecordsLockWaitMs);
    if (PurgeTarget(kRecordsByPrinterKey, IsStalePrinterRecord, RemovePrinterRecord) != 0) return -1;
    return PurgeTarget(kRecordsByPortKey, HasNoName, DeleteRegTree);
}

int CreatePrinterRecordWithDefaults(const wchar_t* printer, const wchar_t* port, const wchar_t* model, int byPort,
                                    wchar_t* path, std::size_t capacity)
{
    PurgePrinterRecords();
    if (CreatePrinterRecord(byPort != 0 ? port : printer, byPort, path, capacity) != 0) return 1;
    wchar_t driver[kTextCapacity] = {};
    if (!GetPrinterDriverName(TextOrEmpty(printer), driver, kTextCapacity)) driver[0] = L'\0';
    wchar_t library[kTextCapacity] = {};
    SetupDataFaultRecord faults;
    if (!GetPrnDllPath(library, kTextCapacity, driver, TextOrEmpty(model), TextOrEmpty(printer))) library[0] = L'\0';
    int result = 0;
    bool cannotTell = faults.Unsettled() || faults.PassingError() != ERROR_SUCCESS;
    if (library[0] == L'\0') {
        // The model data file names the library: one held open by a driver update names none for now.
        wchar_t datPath[kTextCapacity] = {};
        if (!cannotTell && GetDatPath(datPath, kTextCapacity, driver, TextOrEmpty(model), TextOrEmpty(printer)))
            cannotTell = PassingReadFault(datPath) != ERROR_SUCCESS;
        result = 4;
    } else {
        result = CallPrSetRegDefaultValue(library, printer, driver, port, model);
        // A library that is there but held open by a driver update does not load for now.
        if (result == 4 && !cannotTell && IsFullyQualifiedPath(library))
            cannotTell = PassingReadFault(library) != ERROR_SUCCESS;
    }
    // Files that cannot tell now (a driver update writing or holding them) do not say the driver has no printer
    // library: a record left without its defaults would read as the icon switched off at every later start, so
    // it goes again and the next start creates it whole.
    if (result != 0 && cannotTell) {
        DeleteRegTree(path);
        if (capacity > 0) path[0] = L'\0';
        return kRecordNotCompletedForNow;
    }
    return result;
}

namespace {

// The number of the target's subkeys and when they last changed (a subkey created or deleted changes the count,
// and the time to the clock's resolution); false when the target cannot be asked.
bool ReadTargetState(int byPort, DWORD& subKeys, FILETIME& lastChange)
{
    UniqueRegKey target;
    if (OpenUserKey(TargetOf(byPort), KEY_READ, target) != ERROR_SUCCESS) return false;
    return RegQueryInfoKeyW(target.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, &lastChange) == ERROR_SUCCESS;
}

// The walk's candidate still stands: no record came or went since the walk began, and it is still the name's.
bool WalkStillHolds(const RecordWalk& walk, int byPort, const wchar_t* name)
{
    if (walk.candidate[0] == L'\0' || !walk.targetRead) return false;
    DWORD subKeys = 0;
    FILETIME lastChange = {};
    if (!ReadTargetState(byPort, subKeys, lastChange) || subKeys != walk.subKeys ||
        CompareFileTime(&lastChange, &walk.lastChange) != 0)
        return false;
    UniqueRegKey record;
    return OpenUserKey(walk.candidate, KEY_READ, record) == ERROR_SUCCESS && IsNamed(record.get(), name);
}

}  // namespace

RecordWalk WalkPrinterRecords(const wchar_t* name, int byPort)
{
    RecordWalk walk;
    walk.targetRead = ReadTargetState(byPort, walk.subKeys, walk.lastChange);
    if (FindPrinterRecord(name, byPort, walk.candidate, kTextCapacity) != 0) walk.candidate[0] = L'\0';
    return walk;
}

int FindOrCreatePrinterRecordAfter(const RecordWalk& walk, const wchar_t* printer, const wchar_t* port,
                                   const wchar_t* model, int byPort, wchar_t* path, std::size_t capacity, int* created)
{
    const wchar_t* name = byPort != 0 ? port : printer;
    // Finding, purging, creating and completing a record is one step for all processes: a record being created
    // has no "Name" yet and must not be purged as stale by another start, nor created twice for one printer.
    // The walk's candidate is taken only here, once no other start is creating or purging records, and only while
    // it is still the one a walk under the lock would find: a few reads under the lock, however many printers
    // there are.
    const NamedLock lock(kRecordsLockName, kRecordsLockWaitMs);
    if (WalkStillHolds(walk, byPort, name) && CopyBounded(path, capacity, walk.candidate)) return 0;
    if (FindPrinterRecord(name, byPort, path, capacity) == 0) return 0;
    const int result = CreatePrinterRecordWithDefaults(printer, port, model, byPort, path, capacity);
    if (created != nullptr) *created = result == 0 ? 1 : 0;
    return result;
}

int FindOrCreatePrinterRecord(const wchar_t* printer, const wchar_t* port, const wchar_t* model, int& byPort,
                              wchar_t* path, std::size_t capacity, int* created)
{
    byPort = IsEmpty(printer) && !IsEmpty(port) ? 1 : 0;
    // The walk over every record needs no lock, as nothing is decided on it: the many starts of a logon then
    // queue for the lock only for what they decide.
    const RecordWalk walk = WalkPrinterRecords(byPort != 0 ? port : printer, byPort);
    return FindOrCreatePrinterRecordAfter(walk, printer, port, model, byPort, path, capacity, created);
}
