/*
 * Sorts the errors of failed lookups into definite absence and passing trouble, and probes a file
 * by opening it to see which of the two applies.
 */
#include "setupdata/lookup_fault.h"

#include "base/unique_handle.h"

LookupFault ClassifyLookupError(DWORD error) noexcept
{
    switch (error) {
        case ERROR_SUCCESS:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_UNKNOWN_PRINTER_DRIVER:
        case ERROR_INVALID_PRINTER_NAME:
        case ERROR_INVALID_ENVIRONMENT:
        case ERROR_PRINTER_DELETED:
            return LookupFault::Absent;
        // Any code not listed counts as passing, so an unfamiliar error is never taken as proof of
        // absence.
        default:
            return LookupFault::Passing;
    }
}

DWORD PassingReadFault(const wchar_t* path) noexcept
{
    if (path == nullptr || path[0] == L'\0') return ERROR_SUCCESS;
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const UniqueKernelHandle file(
        CreateFileW(path, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    // A sharing violation (32) is returned as it is, while file not found (2) becomes
    // ERROR_SUCCESS.
    return ClassifyLookupError(error) == LookupFault::Passing ? error : ERROR_SUCCESS;
}
