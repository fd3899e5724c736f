#include "base/diagnostic_log.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "base/bounded_text.h"
#include "base/log_file_access.h"
#include "base/log_format.h"
#include "base/log_lock_watch.h"
#include "base/named_lock.h"
#include "base/unique_handle.h"

namespace {

// Process-wide log state; the lock serialises the UI thread and the maintenance worker.
SRWLOCK g_logLock = SRWLOCK_INIT;
int g_logEnabled = 0;
wchar_t g_logPath[kTextCapacity] = {};
// The writers of one log file, in every process, keep their lines whole among themselves: the system's appends
// alone do not (Wine puts two appends at the same end of the file). A line waits for the file's lock and, holding
// it, raises the lock's turns. A wait that runs out takes the holder as stuck (suspended, or hung on its disk), and
// then a line does not wait for the lock, and looks whether it is free only once a second: while the lock's turns
// stay where they were before that wait, lines go beside it and take the lock of the writers beside it, which
// keeps them out of one another. Once the turns move, the holder is back and lines wait for it again.
// A line beside the lock notes the time before it reads the turns, and a writer with the lock raises the turns
// before it reads that time and, when a line went beside a moment ago, takes the lock beside too: whichever comes
// second sees the other, so the two never write at once. A time, unlike a count, cannot stay raised when a writer
// dies in the middle of its line.
UniqueKernelHandle g_logFileLock;
LogLockWatch g_fileLockWatch;
// The lock of the writers beside the file's lock, taken only for a line's write.
UniqueKernelHandle g_besideLock;
LogLockWatch g_besideLockWatch;
// A writer holds the lock beside for one write: a line that has waited in vain for the file's lock already waits
// only this long for it (its holder is likely the same stuck writer).
constexpr DWORD kBesideShortWaitMs = 50;
// How long after a line went beside the lock a writer with the lock takes the lock beside too: longer than such a
// line can take from noting the time to the end of its write, its wait for the lock beside included.
constexpr DWORD kBesideRecentMs = 2 * kLogLockWaitMs + 1000;

// What the writers of one file share, in a small named mapping beside the lock (the lock's name and ".counts");
// the same two 32-bit numbers in every writer, whatever its bitness.
struct WriterCounts {
    LONG turns;        // how often the file's lock was taken
    LONG besideSince;  // the tick count when a line last went beside the lock; 0 never
};
static_assert(sizeof(WriterCounts) == 8, "shared with the other writers of the file");
UniqueKernelHandle g_countsMapping;
UniqueMapView g_countsView;
WriterCounts g_ownCounts = {};          // without the mapping: this process's writers alone
WriterCounts* g_counts = &g_ownCounts;  // the view, or g_ownCounts
// The security descriptor a log file this process creates gets (the entry for the machine's users), made once the
// log is on; without it, why not.
UniqueHandle<LocalMemTraits> g_newFileSecurity;
DWORD g_newFileSecurityFault = ERROR_SUCCESS;

LONG ReadCount(LONG& count) noexcept
{
    return InterlockedCompareExchange(&count, 0, 0);
}

bool WentBesideRecently() noexcept
{
    const auto since = static_cast<DWORD>(ReadCount(g_counts->besideSince));
    // Stored odd so that it is never 0: the tick it was taken at is that with its low bit cleared, never one
    // after the clock's.
    return since != 0 && GetTickCount() - (since & ~1u) < kBesideRecentMs;
}

// Waits for a lock as far as its watch says, and no longer than capMs; turns: the lock's turns read before the
// wait.
UniqueMutexHold Take(const UniqueKernelHandle& lock, LogLockWatch& watch, LONG turns, DWORD capMs = INFINITE) noexcept
{
    if (!lock) return UniqueMutexHold();
    const DWORD waitMs = watch.WaitMs() < capMs ? watch.WaitMs() : capMs;
    UniqueMutexHold hold = HoldMutex(lock.get(), waitMs);
    watch.Waited(static_cast<bool>(hold), turns, GetTickCount());
    return hold;
}

// The cross-process side of a line's turn, for as long as the line is written. Neither lock got, the line is
// written anyway.
class FileTurn {
public:
    FileTurn() noexcept
    {
        if (!g_logFileLock) return;
        bool waitedInVain = false;
        for (int attempt = 0;; ++attempt) {
            if (g_fileLockWatch.Asks(GetTickCount())) {
                const bool waits = g_fileLockWatch.WaitMs() != 0;
                m_file = Take(g_logFileLock, g_fileLockWatch, ReadCount(g_counts->turns));
                waitedInVain = waitedInVain || (waits && !m_file);
            }
            if (m_file) {
                InterlockedIncrement(&g_counts->turns);
                if (WentBesideRecently()) m_beside = Take(g_besideLock, g_besideLockWatch, 0);
                return;
            }
            InterlockedExchange(&g_counts->besideSince, static_cast<LONG>(GetTickCount() | 1));
            // A lock that changed hands since it stalled is only busy: waited for once more. One that keeps
            // changing hands without ever coming to this line is written beside, and so is a line that has waited
            // in vain already: its next holder is then taken as stuck, not waited for a second time.
            const LONG turns = ReadCount(g_counts->turns);
            if (g_fileLockWatch.MayGoBeside(turns) || attempt > 0) break;
            if (waitedInVain) {
                g_fileLockWatch.Waited(false, turns, GetTickCount());
                break;
            }
        }
        m_beside = Take(g_besideLock, g_besideLockWatch, 0, waitedInVain ? kBesideShortWaitMs : INFINITE);
    }

private:
    UniqueMutexHold m_file;
    UniqueMutexHold m_beside;  // after the file's lock: given back first
};

// Closes the cross-process locks and counts; the next lines forget what earlier ones found.
void ForgetFileLocks() noexcept
{
    g_logFileLock.reset();
    g_besideLock.reset();
    g_fileLockWatch = LogLockWatch();
    g_besideLockWatch = LogLockWatch();
    g_counts = &g_ownCounts;
    g_ownCounts = {};
    g_countsView.reset();
    g_countsMapping.reset();
}

// Opens the writers' counts of the log file whose lock has this name; ERROR_SUCCESS, or why they are this
// process's own.
DWORD ShareWriterCounts(const wchar_t* lockName) noexcept
{
    wchar_t name[kLogLockNameCapacity];
    if (!JoinBounded(name, kLogLockNameCapacity, lockName, L".counts")) return ERROR_BUFFER_OVERFLOW;
    g_countsMapping.reset(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(WriterCounts), name));
    if (!g_countsMapping) return GetLastError();
    g_countsView.reset(MapViewOfFile(g_countsMapping.get(), FILE_MAP_WRITE, 0, 0, sizeof(WriterCounts)));
    if (!g_countsView) return GetLastError();
    g_counts = static_cast<WriterCounts*>(g_countsView.get());
    return ERROR_SUCCESS;
}

// The file keeps the line ends of a text-mode file: every line feed, also one inside a logged text, is
// written as CR LF.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The line's turn: the in-process lock, then the cross-process side; both given back however the write ends.
class LineTurn {
public:
    LineTurn() noexcept : m_process(HoldExclusive(g_logLock)) {}

private:
    UniqueSrwExclusive m_process;
    FileTurn m_file;  // after the in-process lock: taken after it and given back first
};

// Formats and writes one line; a line that cannot be formatted for want of memory is lost, the program goes on.
// shareFault: why a log file this line created did not get the entry for the machine's users.
template <typename Format>
int AppendLine(Format format, DWORD& shareFault) noexcept
{
    shareFault = ERROR_SUCCESS;
    if (!g_logEnabled) return 0;
    try {
        const std::string text = WithCrLf(format());
        // The whole line goes in one append. Wine does not make such appends atomic between processes (two
        // writers can still land at the same offset), so the writers of one file also take a named lock.
        const LineTurn turn;
        // The time is read once the line's turn has come, so the stamps follow the file's order of lines.
        const std::string line = FormatLogPrefix(GetCurrentProcessId(), GetTickCount()) + text;
        const LogFileOpen open = OpenLogFileForAppend(g_logPath, g_newFileSecurity.get());
        if (open.created) shareFault = g_newFileSecurity ? open.securityFault : g_newFileSecurityFault;
        DWORD written = 0;
        return open.file &&
                       WriteFile(open.file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
                       written == line.size()
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}

// Writes one line and, when it created the log file without the entry for the machine's users, says so in the
// next line: support staff then know why other users' lines are missing.
template <typename Format>
int WriteLine(Format format) noexcept
{
    DWORD shareFault = ERROR_SUCCESS;
    const int written = AppendLine(format, shareFault);
    if (shareFault != ERROR_SUCCESS) {
        DWORD none = ERROR_SUCCESS;
        (void)AppendLine(
            [shareFault] {
                return FormatLogNum(L"Log file not shared with the machine's users", static_cast<int>(shareFault));
            },
            none);
    }
    return written;
}

}  // namespace

LogSwitch ReadLogSwitch(const wchar_t* valueName)
{
    LogSwitch state;
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kLogSwitchKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return state;
    state.keyOpened = true;
    unsigned char data[4] = {};
    DWORD size = sizeof data;
    state.result = RegQueryValueExW(key.get(), valueName, nullptr, nullptr, data, &size);
    std::uint32_t number = 0;
    std::memcpy(&number, data, sizeof number);
    state.number = number;
    return state;
}

int InitLog(const wchar_t* logPath, const wchar_t* valueName)
{
    int enabled = 0;
    DWORD countsFault = ERROR_SUCCESS;
    {
        const UniqueSrwExclusive turn = HoldExclusive(g_logLock);
        g_logEnabled = 0;
        g_logPath[0] = L'\0';
        if (logPath != nullptr && logPath[0] != L'\0' && CopyBounded(g_logPath, logPath))
            enabled = ReadLogSwitch(valueName).On() ? 1 : 0;
        ForgetFileLocks();
        if (enabled) {
            wchar_t lockName[kLogLockNameCapacity];
            FormatLogLockName(g_logPath, lockName, kLogLockNameCapacity);
            g_logFileLock.reset(CreateMutexW(nullptr, FALSE, lockName));
            wchar_t besideName[kLogLockNameCapacity];
            SetLastError(ERROR_BUFFER_OVERFLOW);
            if (JoinBounded(besideName, kLogLockNameCapacity, lockName, L".stalled"))
                g_besideLock.reset(CreateMutexW(nullptr, FALSE, besideName));
            countsFault = g_besideLock ? ShareWriterCounts(lockName) : GetLastError();
            g_newFileSecurity = NewLogFileSecurity(&g_newFileSecurityFault);
        }
        g_logEnabled = enabled;
    }
    // Lines beside a stuck holder's lock then keep out of this process's other lines only.
    if (countsFault != ERROR_SUCCESS) WriteLogNum(L"Log writers' counts not shared", static_cast<int>(countsFault));
    return enabled;
}

int WriteLog(const wchar_t* text)
{
    if (!g_logEnabled || text == nullptr) return 0;
    return WriteLine([text] { return FormatLogPlain(text); });
}

int WriteLogStr(const wchar_t* name, const wchar_t* text)
{
    if (!g_logEnabled || name == nullptr || text == nullptr) return 0;
    return WriteLine([name, text] { return FormatLogStr(name, text); });
}

int WriteLogNum(const wchar_t* name, int number)
{
    if (!g_logEnabled || name == nullptr) return 0;
    return WriteLine([name, number] { return FormatLogNum(name, number); });
}

int CloseLog()
{
    // Each line opens and closes the file itself; only the cross-process locks and counts stay open between lines.
    const UniqueSrwExclusive turn = HoldExclusive(g_logLock);
    ForgetFileLocks();
    return 1;
}

bool ChooseLogPath(wchar_t* path, unsigned capacity)
{
    wchar_t folder[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK)
        return JoinBounded(path, capacity, folder, L"\\KOLBA\\ORVA\\Q_S40IC.LOG");
    return CopyBounded(path, capacity, L"C:\\Q_S40IC.LOG");
}
