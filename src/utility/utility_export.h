#pragma once
// The form of every maintenance export of a driver's utility library: the printer name and three writable
// 260-character buffers, standard Windows calling convention. A library built with another convention
// would corrupt the caller's stack on 32-bit Windows only, so both sides pin this type at compile time.
#include <windows.h>

#include <type_traits>

using UtilityExport = void(WINAPI*)(wchar_t* printer, wchar_t* arg2, wchar_t* arg3, wchar_t* arg4);

#if defined(_WIN32) && !defined(_WIN64)
static_assert(!std::is_same_v<UtilityExport, void (*)(wchar_t*, wchar_t*, wchar_t*, wchar_t*)>,
              "on 32-bit Windows the utility exports must be called with the standard calling convention");
#endif
