#pragma once
// The one export of a driver's ink-ordering library, FY07VendraCloseExW: the printer name, C calling
// convention (the caller removes the argument), an integer result that is only logged. A library built
// with the standard convention instead would corrupt the caller's stack on 32-bit Windows only, so both
// the program and the kit's sample library pin this type at compile time.
#include <windows.h>

#include <type_traits>

using InkOrderCloseExport = int(__cdecl*)(const wchar_t* printer);

#if defined(_WIN32) && !defined(_WIN64)
static_assert(!std::is_same_v<InkOrderCloseExport, int(WINAPI*)(const wchar_t*)>,
              "on 32-bit Windows FY07VendraCloseExW must be called with the C calling convention");
#endif
