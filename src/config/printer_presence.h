#pragma once
// Whether a printer is still there. Only the spooler's answer that no such printer exists means that it is
// gone; any other failure to open it (a spooler that is restarting or not yet running, refused access) is
// a passing fault, after which everything is kept and the next check asks again.
#include <windows.h>

#include "base/unique_handle.h"

enum class PrinterPresence { Present, Gone, Unknown };

// The decision for a failed open, from the error it left.
PrinterPresence PresenceAfterOpenFailure(DWORD error) noexcept;

// Opens the printer for use; Present with the handle in printer, else Gone or Unknown (the error in *error).
PrinterPresence OpenPrinterChecked(const wchar_t* printer, UniquePrinter& handle, DWORD* error = nullptr);

// Whether a failed spooler call means that the spooler did not answer at all (not running yet, restarting,
// its provider not loadable), rather than an answer that refused.
bool IsSpoolerSilentError(DWORD error) noexcept;

// Whether the spooler answers at all now (asked for the local print server); its error in *error when not.
bool SpoolerAnswers(DWORD* error = nullptr);

// 1 when monitoring is switched off for the printer ("ORVSetting" 1) or the printer no longer exists; 0 when it
// is on; -1 when the spooler cannot tell now (a passing fault: keep everything and ask again later).
int IsMonitoringDisabled(const wchar_t* printer);
