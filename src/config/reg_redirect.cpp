/*
 * Switches registry redirection on once the helper library has loaded, and off after destroying
 * its manager.
 */
#include "config/reg_redirect.h"

#include <windows.h>

#include "base/windows_version.h"
#include "config/helper_library.h"

int g_fRegRedirect = 0;

int InitRegRedirect(int kind, const wchar_t* name)
{
    // A repeated call keeps the first library; kind and name go unread.
    if (g_fRegRedirect == 1) return 1;
    if (!ReadWindowsVersion().IsNt5OrLater()) return 0;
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
