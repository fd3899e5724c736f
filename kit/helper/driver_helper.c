/* Sample driver helper library: registry entry points exported by ordinal only (the .def is generated per
 * architecture by kit/CMakeLists.txt). Ordinals 2, 4 and 7 are the only ones the program calls; they pass
 * straight through to the Windows registry. Every other ordinal must exist for the library to be
 * accepted, but is never called, so it only fails.
 * Built without a C runtime and without an entry point: nothing here needs either. */
#include <windows.h>

#include "contracts/helper_entry_points.h"

/* A convention that differs only breaks 32-bit callers, so it must fail here, at compile time. */
#define PIN_ENTRY_TYPE(name, type) \
    _Static_assert(__builtin_types_compatible_p(__typeof__(&name), type), #name " must match " #type)

/* Ordinal 2. */
LONG WINAPI ForwardRegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR className, DWORD options,
                                   REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition)
{
    return RegCreateKeyExW(root, subKey, reserved, className, options, access, security, key, disposition);
}
PIN_ENTRY_TYPE(ForwardRegCreateKeyExW, HelperCreateKeyEntry);

/* Ordinal 4. */
LONG WINAPI ForwardRegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY key)
{
    return RegOpenKeyExW(root, subKey, options, access, key);
}
PIN_ENTRY_TYPE(ForwardRegOpenKeyExW, HelperOpenKeyEntry);

#ifdef QS_HELPER_NEIGHBOUR
/* Q_DAUDF1_NB.DLL closes through its neighbour Q_SNBR.DLL, so it loads only with that library found. */
__declspec(dllimport) LONG WINAPI NeighbourRegCloseKey(HKEY key);
#endif

/* Ordinal 7. */
LONG WINAPI ForwardRegCloseKey(HKEY key)
{
#ifdef QS_HELPER_NEIGHBOUR
    return NeighbourRegCloseKey(key);
#else
    return RegCloseKey(key);
#endif
}
PIN_ENTRY_TYPE(ForwardRegCloseKey, HelperCloseKeyEntry);

/* Ordinals 1, 3, 5, 6 and 8 to 20: takes no arguments, so it must never be called with any. */
LONG WINAPI UnsupportedEntry(void)
{
    return ERROR_CALL_NOT_IMPLEMENTED;
}
