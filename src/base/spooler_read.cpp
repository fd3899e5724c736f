#include "base/spooler_read.h"

#include <winspool.h>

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
    return ReadSpooler([printer, level](BYTE* buffer, DWORD size, DWORD* needed, DWORD*) {
        return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed);
    });
}

SpoolerAnswer ReadPrinterDrivers(DWORD level) noexcept
{
    return ReadSpooler([level](BYTE* buffer, DWORD size, DWORD* needed, DWORD* count) {
        return EnumPrinterDriversW(nullptr, nullptr, level, buffer, size, needed, count);
    });
}
