#include "config/printer_presence.h"

#include <winspool.h>

#include "base/diagnostic_log.h"
#include "config/profile.h"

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

bool IsSpoolerSilentError(DWORD error) noexcept
{
    switch (error) {
        case RPC_S_SERVER_UNAVAILABLE:
        case RPC_S_SERVER_TOO_BUSY:
        case RPC_S_CALL_FAILED:
        case RPC_S_CALL_FAILED_DNE:
        case EPT_S_NOT_REGISTERED:
        case ERROR_SERVICE_NOT_ACTIVE:
        case ERROR_NOT_SUPPORTED:  // a spooler client whose provider could not be loaded
            return true;
        default:
            return false;
    }
}

bool SpoolerAnswers(DWORD* error)
{
    UniquePrinter server;
    SetLastError(ERROR_SUCCESS);
    if (OpenPrinterW(nullptr, server.put(), nullptr)) return true;
    const DWORD failure = GetLastError();
    if (error != nullptr) *error = failure;
    return !IsSpoolerSilentError(failure);
}

int IsMonitoringDisabled(const wchar_t* printer)
{
    if (printer == nullptr || printer[0] == L'\0') return 0;
    UniquePrinter handle;
    DWORD error = ERROR_SUCCESS;
    const PrinterPresence presence = OpenPrinterChecked(printer, handle, &error);
    if (presence == PrinterPresence::Gone) return 1;
    if (presence == PrinterPresence::Unknown) {
        WriteLogNum(L"Printer not reachable", static_cast<int>(error));
        return -1;
    }
    DWORD setting = 0;
    DWORD needed = 0;
    const DWORD rc = GetPrinterDataW(handle.get(), const_cast<wchar_t*>(L"ORVSetting"), nullptr,
                                     reinterpret_cast<BYTE*>(&setting), sizeof setting, &needed);
    return rc == ERROR_SUCCESS && setting == 1 ? 1 : 0;
}
