#pragma once
// Pure parts of the maintenance runner: the per-printer semaphore name, the menu command text
// ("<library path> /U<number>") and the table of exports by number.
#include <cstddef>

inline constexpr const wchar_t* kUtySemaphorePrefix = L"ORV_UtyCall_OBJ_";

// "ORV_UtyCall_OBJ_" + the printer name with every backslash turned into a slash (a backslash would make
// the kernel read the name as a path). False, with an empty name, when it does not fit: a cut name could
// belong to another printer.
bool BuildUtySemaphoreName(const wchar_t* printer, wchar_t* name, std::size_t capacity) noexcept;

// The machine-wide semaphore of the printer, which the runners of every session hold beside their own:
// "Global\" + the session's name. False, with an empty name, when it does not fit.
inline constexpr const wchar_t* kGlobalNamespacePrefix = L"Global\\";
bool BuildMachineUtyLockName(const wchar_t* printer, wchar_t* name, std::size_t capacity) noexcept;

enum class UtyCommandResult { Ok, NoSwitch, PathTooLong };
// Splits at the first " /U": the text before it is the library path, the number after it is read as
// wcstol reads a signed decimal (leading blanks and a sign accepted, no digits giving 0, overflow clamped).
UtyCommandResult ParseUtyCommand(const wchar_t* command, wchar_t* libraryPath, std::size_t capacity,
                                 int* number) noexcept;

struct UtilityExportRow {
    int number;
    const char* exportName;
    bool run;  // only these are ever called
    const wchar_t* enterLog;
    const wchar_t* exitLog;
};
// The row of a function number, or null for a number outside the table.
const UtilityExportRow* FindUtilityExport(int number) noexcept;
