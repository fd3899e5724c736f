#include "setupdata/lookup_fault.h"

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
        default:
            return LookupFault::Passing;
    }
}
