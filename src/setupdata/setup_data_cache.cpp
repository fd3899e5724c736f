#include "setupdata/setup_data_cache.h"

#include <map>
#include <memory>
#include <new>
#include <utility>

#include "base/diagnostic_log.h"
#include "base/unique_handle.h"
#include "setupdata/driver_file_locator.h"
#include "setupdata/loaded_setup_data.h"
#include "setupdata/lookup_fault.h"
#include "setupdata/setup_data_file.h"

namespace {

struct CacheEntry {
    FileIdentity identity;
    WideString directory;  // DRIVERDIR in the file's values
    bool stable = false;
    std::uint64_t firstSeen = 0;  // when this identity was first seen; counts where its time stamp lies ahead
    std::shared_ptr<const LoadedSetupData> view;
    // Answers given from this parse, by key path and value name (a NUL between them).
    std::shared_ptr<std::map<WideString, WideString>> answers;
};

// A valid entry's view with its answers.
struct Found {
    std::shared_ptr<const LoadedSetupData> view;
    std::shared_ptr<std::map<WideString, WideString>> answers;
    std::uint64_t settlesAt = 0;  // when the file changed too recently to be trusted yet: the moment it can be
};

struct Location {
    bool found = false;
    DWORD error = ERROR_SUCCESS;  // why it was not found
    WideString path;
    WideString directory;
    Found checked;  // the settled parse whose file was found unchanged (or read) within this operation
};

}  // namespace

// "P" or "D" + name: where the spooler said the file is, within one operation.
struct OperationLocations {
    std::map<WideString, Location> byName;
};

struct OperationAccess {
    static OperationLocations* Locations(SetupDataOperation& operation, bool make)
    {
        if (operation.m_pLocations == nullptr && make) operation.m_pLocations = std::make_unique<OperationLocations>();
        return operation.m_pLocations.get();
    }
    static std::uint64_t& SettleDeadline(SetupDataOperation& operation) { return operation.m_settleDeadline; }
    static SetupDataOperation* Outer(const SetupDataOperation& operation) { return operation.m_pOuter; }
    static void Forget(SetupDataOperation& operation) { operation.m_pLocations.reset(); }
};

namespace {

// A process has one driver, seldom more; a few files are plenty.
constexpr std::size_t kMaxEntries = 8;

SRWLOCK g_cacheLock = SRWLOCK_INIT;
std::unique_ptr<std::map<WideString, CacheEntry>> g_entries;  // by path
unsigned g_fileReads = 0;
void (*g_readHook)(int stage) = nullptr;
thread_local SetupDataFaultRecord* t_faultRecord = nullptr;  // the innermost record of this thread
thread_local SetupDataOperation* t_operation = nullptr;      // the innermost operation of this thread

std::uint64_t Join(FILETIME time) noexcept
{
    return static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// An empty answer and its cause, for the records of this thread.
void NoteFailure(DWORD error) noexcept
{
    if (t_faultRecord != nullptr) t_faultRecord->Note(error);
}

// An answer from data that may be in the middle of a rewrite, for the records of this thread.
void NoteUnsettled(std::uint64_t settlesAt) noexcept
{
    if (t_faultRecord != nullptr) t_faultRecord->NoteUnsettled(settlesAt);
}

std::uint64_t SystemTimeNow() noexcept
{
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    return Join(now);
}

Location Locate(bool byPrinter, const wchar_t* name)
{
    Location location;
    DriverFileLocator locator;
    location.found = byPrinter
                         ? locator.LocateSetupDataByPrinter(name, &location.path, &location.directory, &location.error)
                         : locator.LocateSetupDataByDriver(name, &location.path, &location.directory, &location.error);
    return location;
}

// The spooler's answer, reused within an operation once it was found.
Location LocateOnce(bool byPrinter, const wchar_t* name, WideString key)
{
    if (t_operation != nullptr) {
        if (OperationLocations* locations = OperationAccess::Locations(*t_operation, false)) {
            const auto found = locations->byName.find(key);
            if (found != locations->byName.end()) return found->second;
        }
    }
    Location location = Locate(byPrinter, name);
    // Kept only within an operation; made at its first question, so a message that asks none costs nothing.
    if (t_operation != nullptr && location.found)
        OperationAccess::Locations(*t_operation, true)->byName[std::move(key)] = location;
    return location;
}

// Within an operation a settled file's identity is checked once: every later question of the operation is
// answered from the same parse, so one start-up or one window message sees one consistent file. A parse of data
// that had not settled is never kept so: the next question looks at the file again.
Found RememberChecked(const WideString& key, Found found)
{
    if (t_operation == nullptr) return found;
    if (OperationLocations* locations = OperationAccess::Locations(*t_operation, false)) {
        const auto location = locations->byName.find(key);
        if (location != locations->byName.end()) location->second.checked = found;
    }
    return found;
}

// The parse this operation already settled on for the same file, found through another name (a printer's
// questions and its driver's read one file): one operation answers from one snapshot of it.
Found PinnedParseOf(const Location& location)
{
    if (t_operation == nullptr) return {};
    const OperationLocations* locations = OperationAccess::Locations(*t_operation, false);
    if (locations == nullptr) return {};
    for (const auto& [name, other] : locations->byName)
        if (other.checked.view &&
            CompareStringOrdinal(other.directory.c_str(), -1, location.directory.c_str(), -1, TRUE) == CSTR_EQUAL &&
            CompareStringOrdinal(other.path.c_str(), -1, location.path.c_str(), -1, TRUE) == CSTR_EQUAL)
            return other.checked;
    return {};
}

// The spooler named a file that is not there: a driver update replacing it, or giving its data file another
// name, is in the middle of its work. Nothing is proved absent, and the next question asks where it is again.
void NoteLocatedFileMissing(const WideString& key, std::uint64_t now) noexcept
{
    if (t_operation != nullptr)
        if (OperationLocations* locations = OperationAccess::Locations(*t_operation, false))
            locations->byName.erase(key);
    NoteUnsettled(now);
}

Found Cached(bool byPrinter, const wchar_t* name)
{
    if (name == nullptr || name[0] == L'\0') return {};
    try {
        const WideString key = (byPrinter ? L"P" : L"D") + WideString(name);
        const Location location = LocateOnce(byPrinter, name, key);
        if (!location.found) {
            NoteFailure(location.error);
            return {};
        }
        if (location.checked.view) return location.checked;
        if (Found pinned = PinnedParseOf(location); pinned.view) return RememberChecked(key, std::move(pinned));
        FileIdentity identity;
        SetLastError(ERROR_SUCCESS);
        const bool exists = ReadFileIdentity(location.path, &identity);
        const DWORD identityError = exists ? ERROR_SUCCESS : GetLastError();
        const std::uint64_t now = SystemTimeNow();
        std::uint64_t firstSeen = now;
        Found unchanged;
        {
            const UniqueSrwExclusive lock = HoldExclusive(g_cacheLock);
            if (g_entries == nullptr) g_entries = std::make_unique<std::map<WideString, CacheEntry>>();
            const auto found = g_entries->find(location.path);
            if (found != g_entries->end()) {
                const CacheEntry& entry = found->second;
                const bool same = exists && SameFile(entry.identity, identity);
                if (same) firstSeen = entry.firstSeen;
                if (same && entry.stable && entry.directory == location.directory)
                    unchanged = {entry.view, entry.answers, 0};
                else if (!same)
                    g_entries->erase(found);
            }
        }
        if (unchanged.view) return RememberChecked(key, std::move(unchanged));
        if (!exists) {
            if (ClassifyLookupError(identityError) == LookupFault::Absent)
                NoteLocatedFileMissing(key, now);
            else
                NoteFailure(identityError);
            return {};
        }
        // An empty file is one a writer has just created or cut to nothing: it tells nothing about the driver.
        if (identity.size == 0) {
            NoteUnsettled(SettlesAt(LastChange(identity), firstSeen));
            return {};
        }
        if (identity.size > kMaxSetupDataBytes) return {};  // not a setup-data file: nothing in it counts

        FileSnapshot snapshot;
        {
            const UniqueSrwExclusive lock = HoldExclusive(g_cacheLock);
            ++g_fileReads;
        }
        if (g_readHook != nullptr) g_readHook(1);
        SetLastError(ERROR_SUCCESS);
        if (!ReadFileSnapshot(location.path, &snapshot)) {
            const DWORD error = GetLastError();
            if (error == ERROR_SUCCESS)
                NoteUnsettled(now + kTimestampResolution);  // cut shorter while it was read
            else if (ClassifyLookupError(error) == LookupFault::Absent)
                NoteLocatedFileMissing(key, now);  // gone since its identity was read
            else if (error != ERROR_FILE_TOO_LARGE)
                NoteFailure(error);  // held open without sharing by a driver update, no memory: passing
            return {};
        }
        // Rewritten while it was read: the bytes may be of no single version of the file.
        if (!SameFile(snapshot.before, snapshot.after) || snapshot.bytes.size() != snapshot.before.size) {
            NoteUnsettled(now + kTimestampResolution);
            return {};
        }
        if (!SameFile(snapshot.before, identity)) firstSeen = now;  // replaced since its identity was read
        if (snapshot.before.size == 0) {
            NoteUnsettled(SettlesAt(LastChange(snapshot.before), firstSeen));
            return {};
        }
        SetupDataFile file;
        if (!file.OpenOwnedBytes(std::move(snapshot.bytes))) return {};
        auto view = std::make_shared<LoadedSetupData>();
        view->LoadFromFile(file, location.directory, PlatformFacts::OfThisSystem());

        CacheEntry entry;
        entry.identity = snapshot.before;
        entry.directory = location.directory;
        entry.firstSeen = firstSeen;
        entry.stable = IsStableAfterRead(LastChange(entry.identity), firstSeen, now);
        entry.view = view;
        entry.answers = std::make_shared<std::map<WideString, WideString>>();
        Found found{view, entry.answers, entry.stable ? 0 : SettlesAt(LastChange(entry.identity), firstSeen)};
        {
            const UniqueSrwExclusive lock = HoldExclusive(g_cacheLock);
            if (g_entries->size() >= kMaxEntries && g_entries->find(location.path) == g_entries->end())
                g_entries->erase(g_entries->begin());
            (*g_entries)[location.path] = std::move(entry);
        }
        if (found.settlesAt != 0) return found;
        return RememberChecked(key, std::move(found));
    } catch (const std::bad_alloc&) {
        NoteFailure(ERROR_NOT_ENOUGH_MEMORY);
        return {};  // no memory: as if the setup data could not be read
    }
}

WideString Answer(bool byPrinter, const wchar_t* name, const wchar_t* keyPath, const wchar_t* valueName)
{
    if (keyPath == nullptr || valueName == nullptr) return {};
    try {
        const Found found = Cached(byPrinter, name);
        if (!found.view) return {};
        if (found.settlesAt != 0) NoteUnsettled(found.settlesAt);
        WideString question = keyPath;
        question += L'\0';
        question += valueName;
        {
            const UniqueSrwExclusive lock = HoldExclusive(g_cacheLock);
            const auto known = found.answers->find(question);
            if (known != found.answers->end()) return known->second;
        }
        WideString answer = found.view->Lookup(keyPath, valueName);
        const UniqueSrwExclusive lock = HoldExclusive(g_cacheLock);
        (*found.answers)[std::move(question)] = answer;
        return answer;
    } catch (const std::bad_alloc&) {
        NoteFailure(ERROR_NOT_ENOUGH_MEMORY);
        return {};
    }
}

}  // namespace

SetupDataFaultRecord::SetupDataFaultRecord() noexcept : m_pOuter(t_faultRecord)
{
    t_faultRecord = this;
}

SetupDataFaultRecord::~SetupDataFaultRecord()
{
    t_faultRecord = m_pOuter;
}

void SetupDataFaultRecord::Note(DWORD error) noexcept
{
    if (ClassifyLookupError(error) != LookupFault::Passing) return;
    for (SetupDataFaultRecord* record = this; record != nullptr; record = record->m_pOuter)
        if (record->m_passingError == ERROR_SUCCESS) record->m_passingError = error;
}

void SetupDataFaultRecord::NoteUnsettled(std::uint64_t settledAt) noexcept
{
    if (settledAt == 0) settledAt = 1;
    for (SetupDataFaultRecord* record = this; record != nullptr; record = record->m_pOuter)
        if (settledAt > record->m_settledAt) record->m_settledAt = settledAt;
}

void SetupDataFaultRecord::Clear() noexcept
{
    m_passingError = ERROR_SUCCESS;
    m_settledAt = 0;
}

SetupDataOperation::SetupDataOperation() noexcept : m_pOuter(t_operation)
{
    t_operation = this;
}

SetupDataOperation::~SetupDataOperation()
{
    t_operation = m_pOuter;
}

bool WaitForSetupDataToSettle(SetupDataFaultRecord& faults)
{
    if (t_operation == nullptr || !faults.Unsettled()) return false;
    const ULONGLONG tick = GetTickCount64();
    std::uint64_t& deadline = OperationAccess::SettleDeadline(*t_operation);
    if (deadline == 0) deadline = tick + kSettleWaitBoundMs;
    const std::uint64_t now = SystemTimeNow();
    // A little past the moment itself, so the next read finds the file's last change behind the resolution.
    std::uint64_t pauseMs = faults.SettledAt() > now ? (faults.SettledAt() - now) / 10000 + 50 : 0;
    if (pauseMs < kSettleMinPauseMs) pauseMs = kSettleMinPauseMs;
    if (tick + pauseMs > deadline) return false;
    WriteLogNum(L"Setup data not settled, asked again after ms", static_cast<int>(pauseMs));
    Sleep(static_cast<DWORD>(pauseMs));
    faults.Clear();
    return true;
}

WideString CachedAnswerByPrinter(const wchar_t* printer, const wchar_t* keyPath, const wchar_t* valueName)
{
    return Answer(true, printer, keyPath, valueName);
}

WideString CachedAnswerByDriver(const wchar_t* driver, const wchar_t* keyPath, const wchar_t* valueName)
{
    return Answer(false, driver, keyPath, valueName);
}

void ClearSetupDataCache()
{
    const UniqueSrwExclusive lock = HoldExclusive(g_cacheLock);
    g_entries.reset();
    g_fileReads = 0;
    for (SetupDataOperation* operation = t_operation; operation != nullptr;
         operation = OperationAccess::Outer(*operation))
        OperationAccess::Forget(*operation);
}

void SetSetupDataReadHookForTests(void (*hook)(int stage))
{
    g_readHook = hook;
}

unsigned SetupDataFileReads()
{
    const UniqueSrwExclusive lock = HoldExclusive(g_cacheLock);
    return g_fileReads;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) noexcept
{
    return a.size == b.size && a.lastWrite == b.lastWrite && a.changeTime == b.changeTime &&
           a.volumeSerial == b.volumeSerial && a.fileIndex == b.fileIndex &&
           CompareStringOrdinal(a.path.c_str(), -1, b.path.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::uint64_t LastChange(const FileIdentity& identity) noexcept
{
    return identity.changeTime > identity.lastWrite ? identity.changeTime : identity.lastWrite;
}

std::uint64_t SettlesAt(std::uint64_t lastChange, std::uint64_t firstSeen) noexcept
{
    return (lastChange < firstSeen ? lastChange : firstSeen) + kTimestampResolution;
}

bool IsStableAfterRead(std::uint64_t lastChange, std::uint64_t firstSeen, std::uint64_t readTime) noexcept
{
    return readTime >= SettlesAt(lastChange, firstSeen);
}

namespace {

bool IdentityOfHandle(HANDLE file, const WideString& path, FileIdentity* identity)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(file, &info)) return false;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    FILE_BASIC_INFO basic = {};
    const bool haveChangeTime = GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) != 0;
    identity->path = path;
    identity->size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    identity->lastWrite = Join(info.ftLastWriteTime);
    identity->changeTime = haveChangeTime ? static_cast<std::uint64_t>(basic.ChangeTime.QuadPart) : 0;
    identity->volumeSerial = info.dwVolumeSerialNumber;
    identity->fileIndex = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

bool ReadFileIdentity(const WideString& path, FileIdentity* identity)
{
    // Attributes only, shared every way: a writer that holds the file, even exclusively, is not disturbed.
    UniqueKernelHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && IdentityOfHandle(file.get(), path, identity);
}

bool ReadFileSnapshot(const WideString& path, FileSnapshot* snapshot)
{
    // Full sharing: a driver installer that holds the file open, even for writing or deleting, must not make
    // every answer empty.
    UniqueKernelHandle file(
        CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || !IdentityOfHandle(file.get(), path, &snapshot->before)) return false;
    if (snapshot->before.size > kMaxSetupDataBytes) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    if (g_readHook != nullptr) g_readHook(2);
    if (!ReadFileBytes(file.get(), snapshot->before.size, snapshot->bytes)) return false;
    return IdentityOfHandle(file.get(), path, &snapshot->after);
}
