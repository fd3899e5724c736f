#pragma once
// Loading a library that the printer driver or the suite names. The current folder is never searched:
// a bare name is looked for in the system's safe search order only, a full path also lets the library
// find its own neighbours in its folder, and any other path is refused.
//
// The LOAD_LIBRARY_SEARCH_* flags and SetDefaultDllDirectories exist from Windows 8 on, and on Windows 7
// only with update KB2533623. They are looked up when the program runs, never imported, so the program
// starts without them and uses the older calls that give the same protection.
#include <windows.h>

#include "base/unique_handle.h"

// True for "X:\..." and "\\server\..." forms, the only ones that name one file whatever the current folder.
bool IsFullyQualifiedPath(const wchar_t* path) noexcept;

// How the loader reads a library name.
enum class LibraryNameKind {
    Bare,      // no drive and no separator (also an empty name): the system's safe search order only
    FullPath,  // a fully qualified path: that one file
    Relative,  // a drive or a separator without being fully qualified ("C:x.dll", "\x.dll", "sub\x.dll",
               // ".\x.dll"): the loader completes it from the current folder or drive, so it is refused
};
LibraryNameKind ClassifyLibraryName(const wchar_t* path) noexcept;

// The LoadLibraryExW flags for a path: with the search flags, the default directories and, for a full
// path, the library's own folder; without them, the altered search order for a full path (its folder
// first) and the standard order otherwise.
DWORD LibraryLoadFlags(bool fullyQualified, bool searchFlagsKnown) noexcept;

// Whether this system knows the LOAD_LIBRARY_SEARCH_* flags (asked once).
bool LibrarySearchFlagsKnown() noexcept;

// Takes the current folder out of the search for libraries named without a folder, for the whole process:
// the default directories where the system knows them, otherwise an empty DLL directory.
void KeepCurrentFolderOutOfLibrarySearch() noexcept;

// A function of a system library the program already has loaded (by its import table), found when the program
// runs; null where this system lacks the library or the function. For functions newer than the oldest
// system the program supports, which it must not import.
[[nodiscard]] FARPROC FindSystemFunction(const wchar_t* library, const char* name) noexcept;

// Loads a bare name or a full path as above; a relative path is refused (logged, ERROR_INVALID_NAME).
[[nodiscard]] UniqueModule LoadDriverLibrary(const wchar_t* path) noexcept;
