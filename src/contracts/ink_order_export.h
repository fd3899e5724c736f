#pragma once
// Contract with a driver's ink-ordering library (src/contracts: what outside libraries and the program share;
// only Windows and standard headers). Its one export, FY07VendraCloseExW, takes the printer name, C calling
// convention (the caller removes the argument); its integer result is only logged. The standard convention
// instead would corrupt the caller's stack on 32-bit Windows only: the program calls through this type, the
// pin below holds it to the C convention in the i686 build, and the kit's sample library checks its export.
#include <windows.h>

#include <type_traits>

using InkOrderCloseExport = int(__cdecl*)(const wchar_t* printer);

#if defined(_WIN32) && !defined(_WIN64)
static_assert(!std::is_same_v<InkOrderCloseExport, int(WINAPI*)(const wchar_t*)>,
              "on 32-bit Windows FY07VendraCloseExW must be called with the C calling convention");
#endif
