#pragma once
// The Windows version as the system reports it to this program (GetVersionEx), asked in one place.
#include <windows.h>

struct WindowsVersion {
    DWORD platformId = 0;  // 0 when the system did not answer
    DWORD major = 0;
    DWORD minor = 0;

    bool IsNt() const noexcept { return platformId == VER_PLATFORM_WIN32_NT; }
    // Windows 2000 and later: the registry redirection and the helper libraries' wide exports exist there.
    bool IsNt5OrLater() const noexcept { return IsNt() && major >= 5; }
};

WindowsVersion ReadWindowsVersion() noexcept;
