#pragma once
/* The entry points of a driver's helper library that the program calls, by ordinal: standard Windows
 * calling convention, a Windows error code as the result (0 = success). A library built with another
 * convention would corrupt the caller's stack on 32-bit Windows only, so the program calls through these
 * types and the kit's sample library checks its functions against them at compile time. Plain C, because
 * the sample library is written in C. */
#include <windows.h>

/* Ordinal 2: root, sub-key (or null), reserved, class, options, access, security, out key, out disposition. */
typedef LONG(WINAPI* HelperCreateKeyEntry)(HKEY, const wchar_t*, DWORD, wchar_t*, DWORD, REGSAM, SECURITY_ATTRIBUTES*,
                                           HKEY*, DWORD*);
/* Ordinal 4: root, sub-key (or null), options, access, out key. */
typedef LONG(WINAPI* HelperOpenKeyEntry)(HKEY, const wchar_t*, DWORD, REGSAM, HKEY*);
/* Ordinal 7: a key from ordinal 2 or 4. */
typedef LONG(WINAPI* HelperCloseKeyEntry)(HKEY);

#if defined(__cplusplus) && defined(_WIN32) && !defined(_WIN64)
#include <type_traits>
static_assert(
    !std::is_same_v<HelperCloseKeyEntry, LONG (*)(HKEY)>,
    "on 32-bit Windows the helper library's entry points must be called with the standard calling convention");
#endif
