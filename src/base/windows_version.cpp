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
