#pragma once
// The log file is the machine's: it lies in the common application data folder, and the processes of every
// user of the machine append their lines to it. That folder gives a new file to its creator alone (the others
// may only read it), so a log file the program creates gets an entry that lets the machine's users read it and
// append lines. A file that exists already is left as it is: its rights are its owner's or an administrator's
// choice.
#include <windows.h>

#include "base/unique_handle.h"

// The rights the machine's users get on a log file the program creates: read it and append to it; never write
// over it, delete it or change its rights.
inline constexpr DWORD kLogFileUsersAccess = FILE_GENERIC_READ | FILE_APPEND_DATA;

// Gives a file the program just created the entry for the machine's users; ERROR_SUCCESS or why not.
using ShareNewLogFile = DWORD (*)(HANDLE file) noexcept;

struct LogFileOpen {
    UniqueKernelHandle file;  // open for appending; empty when the line cannot be written
    bool created = false;     // this call created the file
    // Why a file this call created did not get the entry for the machine's users; ERROR_SUCCESS when it did
    // or when the file was there already.
    DWORD shareFault = ERROR_SUCCESS;
};

// Opens the log file for one line's append (every write lands at its end). A missing file is created when its
// folder exists, and is given the entry for the machine's users; a missing folder creates nothing.
LogFileOpen OpenLogFileForAppend(const wchar_t* path, ShareNewLogFile share) noexcept;

// Adds the entry for the machine's users (BUILTIN\Users: kLogFileUsersAccess) to the DACL of an open file,
// beside the entries it has, inherited ones included. The handle needs READ_CONTROL and WRITE_DAC.
DWORD ShareWithMachineUsers(HANDLE file) noexcept;

// The DACL with that entry in front of the entries it has; null, with the error in *error, when it cannot be
// made. A null DACL (no DACL at all) gives one that holds the entry alone.
UniqueHandle<LocalMemTraits> WithMachineUsersEntry(const ACL* dacl, DWORD* error) noexcept;
