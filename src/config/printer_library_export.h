#pragma once
// PrSetRegDefaultValue of a model's printer library: printer, driver, port and model, then three zeros;
// C calling convention (the caller removes the seven arguments); 0 = success. A library built with the
// standard convention instead would corrupt the caller's stack on 32-bit Windows only, so both the program
// and the kit's sample library pin this type at compile time.
#include <windows.h>

#include <type_traits>

using PrinterDefaultsExport = int(__cdecl*)(const wchar_t* printer, const wchar_t* driver, const wchar_t* port,
                                            const wchar_t* model, DWORD_PTR, DWORD_PTR, DWORD_PTR);

#if defined(_WIN32) && !defined(_WIN64)
static_assert(!std::is_same_v<PrinterDefaultsExport, int(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*,
                                                                  const wchar_t*, DWORD_PTR, DWORD_PTR, DWORD_PTR)>,
              "on 32-bit Windows PrSetRegDefaultValue must be called with the C calling convention");
#endif
