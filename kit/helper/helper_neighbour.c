/* Neighbour of the helper variant Q_DAUDF1_NB.DLL: a library in the helper's own folder that the helper
 * imports from. Built without a C runtime and without an entry point. */
#include <windows.h>

__declspec(dllexport) LONG WINAPI NeighbourRegCloseKey(HKEY key)
{
    return RegCloseKey(key);
}
