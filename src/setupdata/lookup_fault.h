#pragma once
// Why a look-up of the driver's files came back empty. Only an answer that the thing does not exist (no such
// printer, driver or file, or a file that holds no such entry) is definite; any other failure (a spooler
// that is not running yet or restarting, a file held open by a driver update, refused access, no memory) is
// passing, and whoever asked keeps everything and asks again later.
#include <windows.h>

enum class LookupFault { None, Absent, Passing };

// The kind of a failure from the error it left; ERROR_SUCCESS is a failure without an error: nothing there.
LookupFault ClassifyLookupError(DWORD error) noexcept;

// The passing error that keeps the file at path from being read now (held open without sharing by a driver
// update, refused access); ERROR_SUCCESS when it can be read or is not there at all.
DWORD PassingReadFault(const wchar_t* path) noexcept;
