#pragma once
// The program's start-up registration: a value under the user's Run key, named after the printer (or the
// port), whose command line names the start's parameter file. Removing a registration removes its file.
#include <windows.h>

namespace startup_registration {

// Under HKEY_CURRENT_USER.
inline constexpr const wchar_t* kRunKey = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Removes the registration of a printer, or, with no printer, the first value that names paramFile.
void DeleteStartupReg(const wchar_t* printer, const wchar_t* paramFile);

// Deletes the parameter file that the value valueName of root\subKey names; the value itself stays.
void DelOldIconRegFile(HKEY root, const wchar_t* subKey, const wchar_t* valueName);

// Removes the Run value name, whatever it names.
void DeleteRunValue(const wchar_t* name);

}  // namespace startup_registration
