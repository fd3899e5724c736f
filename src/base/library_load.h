#pragma once
// Loading a library that the printer driver or the suite names. The current folder is never searched:
// a bare name is looked for in the system's safe search order only, and a full path also lets the
// library find its own neighbours in its folder.
#include <windows.h>

// True for "X:\..." and "\\server\..." forms, the only ones that name one file whatever the current folder.
bool IsFullyQualifiedPath(const wchar_t* path) noexcept;
HMODULE LoadDriverLibrary(const wchar_t* path) noexcept;
