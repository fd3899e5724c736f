#pragma once
/* Contract with a driver's helper library (src/contracts: what outside libraries and the program share; only
 * Windows and standard headers): the entry points the program calls, by ordinal. Standard Windows calling
 * convention, a Windows error code as the result (0 = success). Another convention would corrupt the
 * caller's stack on 32-bit Windows only: the program calls through these types, the pin below holds them to
 * the convention in the i686 build, and the kit's sample library checks its functions against them. Plain C,
 * because the sample library is written in C. */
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
static_assert(!std::is_same_v<HelperCreateKeyEntry, LONG (*)(HKEY, const wchar_t*, DWORD, wchar_t*, DWORD, REGSAM,
                                                             SECURITY_ATTRIBUTES*, HKEY*, DWORD*)> &&
                  !std::is_same_v<HelperOpenKeyEntry, LONG (*)(HKEY, const wchar_t*, DWORD, REGSAM, HKEY*)> &&
                  !std::is_same_v<HelperCloseKeyEntry, LONG (*)(HKEY)>,
              "on 32-bit Windows the helper library's entry points must be called with the standard calling "
              "convention");
#endif
