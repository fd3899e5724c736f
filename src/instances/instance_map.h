#pragma once
// The named shared-memory table through which the tray processes of all printers find one another.
#include <windows.h>

void ClearMapPrinter(HANDLE mapFile, const wchar_t* printer, const wchar_t* port, int selector);
