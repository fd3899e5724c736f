#pragma once
// The log file is the machine's: it lies in the common application data folder, and the processes of every
// user of the machine append their lines to it. That folder gives a new file to its creator alone (the others
// may only read it), so a log file the program creates carries an entry that lets the machine's users read it and
// append lines; the system adds the entries the folder passes on beside it. The entry is given as the file is
// created, so no file is ever left without it. A file that exists already is left as it is: its rights are its
// owner's or an administrator's choice.
#include <windows.h>

#include "base/unique_handle.h"

// The DACL a log file the program creates gets from the program: the machine's users (BUILTIN\Users) may read it
// and append to it (0x12008d: FILE_GENERIC_READ | FILE_APPEND_DATA), never write over it, delete it or change its
// rights. It is not protected, so the system merges the folder's inheritable entries into it.
inline constexpr const wchar_t* kNewLogFileSecurity = L"D:(A;;0x12008d;;;BU)";

// The security descriptor of kNewLogFileSecurity; empty, with the error in *error, when it cannot be made.
UniqueHandle<LocalMemTraits> NewLogFileSecurity(DWORD* error) noexcept;

struct LogFileOpen {
    UniqueKernelHandle file;  // open for appending; empty when the line cannot be written
    bool created = false;     // this call created the file
    // Why a file this call created did not get the descriptor it was given; ERROR_SUCCESS when it did, when it
    // was given none, or when the file was there already.
    DWORD securityFault = ERROR_SUCCESS;
};

// Opens the log file for one line's append (every write lands at its end). A missing file is created when its
// folder exists, with forNewFile as its security descriptor (null: the folder's entries alone); a missing folder
// creates nothing.
LogFileOpen OpenLogFileForAppend(const wchar_t* path, PSECURITY_DESCRIPTOR forNewFile) noexcept;
