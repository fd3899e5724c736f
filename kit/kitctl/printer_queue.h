#pragma once
// Printer queues as an installer adds them: shared by kitctl and the test bench.
#include <windows.h>

#include <string>

#include "base/unique_handle.h"

// Adds a queue for the driver on the port (print processor "WinPrint", data type "RAW").
bool AddPrinterQueue(const std::wstring& printer, const std::wstring& port, const std::wstring& driver);
// The queue opened with full access; empty when it cannot be opened.
UniquePrinter OpenPrinterForAdministration(const std::wstring& printer);
