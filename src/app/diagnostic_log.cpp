/*
 * Appends trace lines to a log file shared with other processes while a registry value switches
 * tracing on. InitLog comes first, since it stores the path and the switch under the lock; until
 * then the write functions return 0. They check their arguments, have the text formatted and pass
 * it to WriteLine, which opens, appends and closes while holding the same lock.
 */
#include "app/diagnostic_log.h"

#include <windows.h>
#include <shlobj.h>
#include <share.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/log_format.h"
#include "base/bounded_text.h"
#include "base/unique_handle.h"

namespace {

// Process-wide log state; the lock serialises the UI thread and the maintenance worker.
SRWLOCK g_logLock = SRWLOCK_INIT;
int g_logEnabled = 0;
wchar_t g_logPath[kTextCapacity] = {};
FILE* g_logStream = nullptr;

// Returns 1 once the file could be opened, 0 when the log is off or the open fails.
int WriteLine(const std::string& body)
{
    if (!g_logEnabled) return 0;
    AcquireSRWLockExclusive(&g_logLock);
    int result = 0;
    g_logStream = _wfsopen(g_logPath, L"a+", _SH_DENYNO);
    if (g_logStream != nullptr) {
        // The prefix is built under the lock, so this process's lines are stamped in the order
        // they are written.
        const std::string line = FormatLogPrefix(GetCurrentProcessId(), GetTickCount()) + body;
        std::fwrite(line.data(), 1, line.size(), g_logStream);
        std::fclose(g_logStream);
        g_logStream = nullptr;
        result = 1;
    }
    ReleaseSRWLockExclusive(&g_logLock);
    return result;
}

}  // namespace

int InitLog(const wchar_t* logPath, const wchar_t* valueName)
{
    AcquireSRWLockExclusive(&g_logLock);
    g_logEnabled = 0;
    g_logStream = nullptr;
    g_logPath[0] = L'\0';
    int enabled = 0;
    if (logPath != nullptr && logPath[0] != L'\0' && CopyBounded(g_logPath, logPath)) {
        UniqueRegKey key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\KOLBA\\ORVA", 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
            unsigned char data[4] = {};
            DWORD size = sizeof data;
            // The value's type is not asked for. A value over four bytes fails the query and
            // leaves the log off; a shorter one is padded by the zeroed buffer, so the single byte
            // 01 reads as 1.
            if (RegQueryValueExW(key.get(), valueName, nullptr, nullptr, data, &size) == ERROR_SUCCESS) {
                std::uint32_t number = 0;
                std::memcpy(&number, data, sizeof number);
                enabled = number != 0 ? 1 : 0;
            }
        }
    }
    g_logEnabled = enabled;
    ReleaseSRWLockExclusive(&g_logLock);
    return enabled;
}

int WriteLog(const wchar_t* text)
{
    if (!g_logEnabled || text == nullptr) return 0;
    return WriteLine(FormatLogPlain(text));
}

int WriteLogStr(const wchar_t* name, const wchar_t* text)
{
    if (!g_logEnabled || name == nullptr || text == nullptr) return 0;
    return WriteLine(FormatLogStr(name, text));
}

int WriteLogNum(const wchar_t* name, int number)
{
    if (!g_logEnabled || name == nullptr) return 0;
    return WriteLine(FormatLogNum(name, number));
}

// WriteLine clears the stream before unlocking, so there is normally nothing to close. The switch
// stays on, and a later write still appends.
int CloseLog()
{
    AcquireSRWLockExclusive(&g_logLock);
    if (g_logStream != nullptr) {
        std::fclose(g_logStream);
        g_logStream = nullptr;
    }
    ReleaseSRWLockExclusive(&g_logLock);
    return 1;
}

bool ChooseLogPath(wchar_t* path, unsigned capacity)
{
    wchar_t folder[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK)
        return JoinBounded(path, capacity, folder, L"\\KOLBA\\ORVA\\Q_S40IC.LOG");
    return CopyBounded(path, capacity, L"C:\\Q_S40IC.LOG");
}
