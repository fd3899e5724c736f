#pragma once
// Answers of the spooler that come in a block of the caller's: the size is asked first, without a buffer
// (some spoolers write a whole record into a buffer too small for it), then the answer into a block of
// exactly that size.
#include <windows.h>

#include "base/unique_handle.h"

struct SpoolerAnswer {
    UniqueHeapMem block;  // zero-filled; empty when there is no answer
    DWORD count = 0;      // records in the block, for a listing
    // Why there is no block: the error of the step that failed (the last error is left the same), or
    // ERROR_SUCCESS when the spooler answered with nothing to give.
    DWORD error = ERROR_SUCCESS;

    explicit operator bool() const noexcept { return static_cast<bool>(block); }
    template <typename Record>
    const Record* As() const noexcept
    {
        return static_cast<const Record*>(block.get());
    }
};

// GetPrinterW of an open printer.
[[nodiscard]] SpoolerAnswer ReadPrinterInfo(HANDLE printer, DWORD level) noexcept;
// GetPrinterDriverW of an open printer, for the current environment; a 32-bit program on a 64-bit system,
// whose printer has no driver for it, gets the driver of the system's own environment.
[[nodiscard]] SpoolerAnswer ReadPrinterDriverInfo(HANDLE printer, DWORD level) noexcept;
// EnumPrinterDriversW: the drivers of this machine for the environment (null: the current one).
[[nodiscard]] SpoolerAnswer ReadPrinterDrivers(DWORD level, const wchar_t* environment = nullptr) noexcept;
