#include "base/spooler_read.h"

#include <winspool.h>

#include "base/windows_version.h"

namespace {

// call(buffer, size, &needed, &count) is one spooler call; asked twice, first for the size alone.
template <typename Call>
SpoolerAnswer ReadSpooler(Call call) noexcept
{
    SpoolerAnswer answer;
    DWORD needed = 0;
    DWORD count = 0;
    SetLastError(ERROR_SUCCESS);
    if (!call(nullptr, 0, &needed, &count) && needed == 0) {
        answer.error = GetLastError();
        return answer;
    }
    if (needed == 0) return answer;  // answered: nothing there
    UniqueHeapMem block = AllocateZeroed(needed);
    if (!block) {
        answer.error = ERROR_NOT_ENOUGH_MEMORY;
        SetLastError(answer.error);
        return answer;
    }
    if (!call(static_cast<BYTE*>(block.get()), needed, &needed, &count)) {
        answer.error = GetLastError();
        return answer;
    }
    answer.block = std::move(block);
    answer.count = count;
    return answer;
}

}  // namespace

SpoolerAnswer ReadPrinterInfo(HANDLE printer, DWORD level) noexcept
{
    return ReadSpooler([printer, level](BYTE* buffer, DWORD size, DWORD* needed, DWORD*) {
        return GetPrinterW(printer, level, buffer, size, needed);
    });
}

SpoolerAnswer ReadPrinterDriverInfo(HANDLE printer, DWORD level) noexcept
{
    const auto read = [printer, level](const wchar_t* environment) {
        return ReadSpooler([printer, level, environment](BYTE* buffer, DWORD size, DWORD* needed, DWORD*) {
            return GetPrinterDriverW(printer, const_cast<wchar_t*>(environment), level, buffer, size, needed);
        });
    };
    SpoolerAnswer answer = read(nullptr);
    // On a 64-bit system the printer's driver is registered for the system's own environment only.
    const wchar_t* native = NativePrintEnvironment();
    if (!answer && answer.error == ERROR_UNKNOWN_PRINTER_DRIVER && native != nullptr) answer = read(native);
    return answer;
}

SpoolerAnswer ReadPrinterDrivers(DWORD level, const wchar_t* environment) noexcept
{
    return ReadSpooler([level, environment](BYTE* buffer, DWORD size, DWORD* needed, DWORD* count) {
        return EnumPrinterDriversW(nullptr, const_cast<wchar_t*>(environment), level, buffer, size, needed, count);
    });
}
