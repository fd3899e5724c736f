#pragma once
// Contract with a driver's utility library (src/contracts: what outside libraries and the program share; only
// Windows and standard headers). Every maintenance export, looked up by name, takes the printer name and three
// writable 260-character buffers, standard Windows calling convention. Another convention would corrupt the
// caller's stack on 32-bit Windows only: the program calls through this type, the pin below holds it to the
// convention in the i686 build, and the kit's sample library checks its exports against it.
#include <windows.h>

#include <type_traits>

using UtilityExport = void(WINAPI*)(wchar_t* printer, wchar_t* arg2, wchar_t* arg3, wchar_t* arg4);

#if defined(_WIN32) && !defined(_WIN64)
static_assert(!std::is_same_v<UtilityExport, void (*)(wchar_t*, wchar_t*, wchar_t*, wchar_t*)>,
              "on 32-bit Windows the utility exports must be called with the standard calling convention");
#endif
