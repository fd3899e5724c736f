#include "config/printer_presence.h"

#include "config/profile.h"
#include "setupdata/lookup_fault.h"

PrinterPresence PresenceAfterOpenFailure(DWORD error) noexcept
{
    return error == ERROR_INVALID_PRINTER_NAME ? PrinterPresence::Gone : PrinterPresence::Unknown;
}

PrinterPresence OpenPrinterChecked(const wchar_t* printer, UniquePrinter& handle, DWORD* error)
{
    // Without a name there is no queue to ask; such a printer has always counted as gone.
    if (printer == nullptr || printer[0] == L'\0') {
        if (error != nullptr) *error = ERROR_INVALID_PRINTER_NAME;
        return PrinterPresence::Gone;
    }
    SetLastError(ERROR_SUCCESS);
    if (OpenPrinterForUse(printer, handle.put(), nullptr)) {
        if (error != nullptr) *error = ERROR_SUCCESS;
        return PrinterPresence::Present;
    }
    const DWORD failure = GetLastError();
    if (error != nullptr) *error = failure;
    return PresenceAfterOpenFailure(failure);
}

bool SpoolerAnswers(DWORD* error)
{
    UniquePrinter server;
    SetLastError(ERROR_SUCCESS);
    if (OpenPrinterW(nullptr, server.put(), nullptr)) return true;
    const DWORD failure = GetLastError();
    if (error != nullptr) *error = failure;
    return ClassifyLookupError(failure) != LookupFault::Passing;
}
