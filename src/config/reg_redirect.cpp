#include "config/reg_redirect.h"

#include <windows.h>

#include "config/helper_library.h"

int g_fRegRedirect = 0;

int InitRegRedirect(int kind, const wchar_t* name)
{
    if (g_fRegRedirect == 1) return 1;
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&info) || info.dwPlatformId != VER_PLATFORM_WIN32_NT || info.dwMajorVersion < 5) return 0;
#pragma GCC diagnostic pop
    if (kind < REDIRECT_BY_PRINTER || kind > REDIRECT_BY_LIBRARY || LoadHelperLibrary(kind, name) != 1) return -1;
    g_fRegRedirect = 1;
    return 1;
}

void TermRegRedirect()
{
    if (!g_fRegRedirect) return;
    DestroyHelperLibraryManager();
    g_fRegRedirect = 0;
}
