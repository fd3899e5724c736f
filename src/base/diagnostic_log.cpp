#include "base/diagnostic_log.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "base/bounded_text.h"
#include "base/log_format.h"
#include "base/log_lock_watch.h"
#include "base/named_lock.h"
#include "base/unique_handle.h"

namespace {

// Process-wide log state; the lock serialises the UI thread and the maintenance worker.
SRWLOCK g_logLock = SRWLOCK_INIT;
int g_logEnabled = 0;
wchar_t g_logPath[kTextCapacity] = {};
// Serialises the writers of one log file across processes (see WriteLine).
UniqueKernelHandle g_logFileLock;
// A writer that cannot get the lock in time writes anyway: a line lost is better than a program that waits on a
// lock some other process never gives back. Once a wait ran out, its holder may keep it for good (suspended, or
// stuck on a slow disk), so later lines wait for it only briefly, until it is got again. Briefly, not never: the
// lock's other writers hold it for one line each, and a line written beside theirs without it can overwrite theirs.
LogLockWatch g_fileLockWatch;
// Taken by the writers that went without the lock, so that they at least keep out one another; never by a
// writer that merely holds the lock, so a holder stuck for good does not hold this one too.
UniqueKernelHandle g_stalledWritersLock;

// The cross-process locks of one line; neither got, the line is written anyway.
struct FileTurn {
    UniqueMutexHold file;
    UniqueMutexHold stalledWriters;  // after the file's lock: given back first
};

FileTurn LockLogFile() noexcept
{
    FileTurn turn;
    if (!g_logFileLock) return turn;
    const bool wasStalled = g_fileLockWatch.Stalled();
    turn.file = HoldMutex(g_logFileLock.get(), g_fileLockWatch.WaitMs());
    g_fileLockWatch.Waited(static_cast<bool>(turn.file), 0);
    // Also the first line after the lock came back: others may still be writing without it.
    if (wasStalled || !turn.file) turn.stalledWriters = HoldMutex(g_stalledWritersLock.get(), kStalledLogLockWaitMs);
    return turn;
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

// The line's turn: the in-process lock, then the cross-process lock when it can be had; both given back
// however the write ends.
class LineTurn {
public:
    LineTurn() noexcept : m_process(HoldExclusive(g_logLock)), m_file(LockLogFile()) {}

private:
    UniqueSrwExclusive m_process;
    FileTurn m_file;  // after the in-process lock: given back first
};

// Formats and writes one line; a line that cannot be formatted for want of memory is lost, the program goes on.
template <typename Format>
int WriteLine(Format format) noexcept
{
    if (!g_logEnabled) return 0;
    try {
        const std::string text = WithCrLf(format());
        // Append access without write access asks the system to put every write at the end of the file, and the
        // whole line goes in one write. Wine does not make such appends atomic between processes (two writers
        // can still land at the same offset), so the writers of one file also take a named lock.
        const LineTurn turn;
        // The time is read once the line's turn has come, so the stamps follow the file's order of lines.
        const std::string line = FormatLogPrefix(GetCurrentProcessId(), GetTickCount()) + text;
        UniqueKernelHandle file(CreateFileW(g_logPath, FILE_APPEND_DATA | SYNCHRONIZE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        return file && WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
                       written == line.size()
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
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
    const UniqueSrwExclusive turn = HoldExclusive(g_logLock);
    g_logEnabled = 0;
    g_logPath[0] = L'\0';
    int enabled = 0;
    if (logPath != nullptr && logPath[0] != L'\0' && CopyBounded(g_logPath, logPath))
        enabled = ReadLogSwitch(valueName).On() ? 1 : 0;
    g_logFileLock.reset();
    g_stalledWritersLock.reset();
    g_fileLockWatch = LogLockWatch();
    if (enabled) {
        wchar_t lockName[kLogLockNameCapacity];
        FormatLogLockName(g_logPath, lockName, kLogLockNameCapacity);
        g_logFileLock.reset(CreateMutexW(nullptr, FALSE, lockName));
        wchar_t stalledName[kLogLockNameCapacity];
        if (JoinBounded(stalledName, kLogLockNameCapacity, lockName, L".stalled"))
            g_stalledWritersLock.reset(CreateMutexW(nullptr, FALSE, stalledName));
    }
    g_logEnabled = enabled;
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
    // Each line opens and closes the file itself; only the cross-process lock stays open between lines.
    const UniqueSrwExclusive turn = HoldExclusive(g_logLock);
    g_logFileLock.reset();
    g_stalledWritersLock.reset();
    return 1;
}

bool ChooseLogPath(wchar_t* path, unsigned capacity)
{
    wchar_t folder[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK)
        return JoinBounded(path, capacity, folder, L"\\KOLBA\\ORVA\\Q_S40IC.LOG");
    return CopyBounded(path, capacity, L"C:\\Q_S40IC.LOG");
}
