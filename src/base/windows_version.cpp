#include "base/windows_version.h"

WindowsVersion ReadWindowsVersion() noexcept
{
    WindowsVersion version;
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    // Deprecated, but it is what the driver's files were written against: the manifest's supported-OS entries
    // make it tell the truth up to the newest version the program declares.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExW(&info)) {
#pragma GCC diagnostic pop
        version.platformId = info.dwPlatformId;
        version.major = info.dwMajorVersion;
        version.minor = info.dwMinorVersion;
    }
    return version;
}

const wchar_t* NativePrintEnvironment() noexcept
{
    static const wchar_t* const environment = []() noexcept -> const wchar_t* {
        BOOL wow64 = FALSE;
        if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64) return nullptr;
        SYSTEM_INFO native = {};
        GetNativeSystemInfo(&native);
        switch (native.wProcessorArchitecture) {
            case PROCESSOR_ARCHITECTURE_AMD64:
                return L"Windows x64";
            case PROCESSOR_ARCHITECTURE_ARM64:
                return L"Windows ARM64";
            default:
                return nullptr;
        }
    }();
    return environment;
}

REGSAM NativeRegistryView() noexcept
{
    return NativePrintEnvironment() != nullptr ? KEY_WOW64_64KEY : 0;
}
