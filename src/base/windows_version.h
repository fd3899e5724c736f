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

// The print environment of the system itself when this 32-bit program runs on a 64-bit Windows (WoW64):
// "Windows x64" or "Windows ARM64". There a printer's driver is the system's own, registered for that
// environment, while the spooler answers a 32-bit program for "Windows NT x86" unless told otherwise.
// Null on a system of the program's own bitness.
const wchar_t* NativePrintEnvironment() noexcept;

// KEY_WOW64_64KEY when this 32-bit program runs on a 64-bit Windows, else 0: the registry view in which a
// 64-bit driver package's installer wrote its keys below HKEY_LOCAL_MACHINE\Software, which a 32-bit
// program's plain view does not show.
REGSAM NativeRegistryView() noexcept;
