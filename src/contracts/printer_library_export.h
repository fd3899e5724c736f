#pragma once
// Contract with a model's printer library (src/contracts: what outside libraries and the program share; only
// Windows and standard headers). PrSetRegDefaultValue takes printer, driver, port and model, then three zeros;
// C calling convention (the caller removes the seven arguments); 0 = success. The standard convention instead
// would corrupt the caller's stack on 32-bit Windows only: the program calls through this type, the pin below
// holds it to the C convention in the i686 build, and the kit's sample library checks its export against it.
#include <windows.h>

#include <type_traits>

using PrinterDefaultsExport = int(__cdecl*)(const wchar_t* printer, const wchar_t* driver, const wchar_t* port,
                                            const wchar_t* model, DWORD_PTR, DWORD_PTR, DWORD_PTR);

#if defined(_WIN32) && !defined(_WIN64)
static_assert(!std::is_same_v<PrinterDefaultsExport, int(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*,
                                                                  const wchar_t*, DWORD_PTR, DWORD_PTR, DWORD_PTR)>,
              "on 32-bit Windows PrSetRegDefaultValue must be called with the C calling convention");
#endif
