/*
 * Decides on each timer tick whether the process still has a printer to watch, and clears the
 * user's registration once that printer is gone. OnTimer sends the icon timer to its own handler
 * and runs the monitoring and printer checks only while no maintenance function runs. ChkDelPrn
 * does the removal and answers 0, but leaves the window open: its callers post WM_CLOSE. The timer
 * members hold 0 while their timer is stopped.
 */
#include <windows.h>
#include <winspool.h>

#include "base/diagnostic_log.h"
#include "base/library_load.h"
#include "base/unique_handle.h"
#include "config/printer_presence.h"
#include "config/printer_records.h"
#include "config/profile.h"
#include "config/startup_registration.h"
#include "contracts/ink_order_export.h"
#include "frame/main_frame.h"
#include "setupdata/setup_data_source.h"

namespace {

// Tells the driver's ink-ordering library that the printer is closed, when the driver names one.
void CloseInkOrdering(const wchar_t* driver, const wchar_t* printer)
{
    WriteLog(L"get smart vendra dll name");
    wchar_t keyPath[kTextCapacity];
    // A missing piece, from the key path to the exported function, ends the call quietly;
    // ChkDelPrn's result does not depend on it.
    if (!JoinBounded(keyPath, kDriverKeyPrefix, driver)) return;
    const WideString library = SetupDataSource::OfDriver(driver).Value(keyPath, L"SMRT_VENDRA");
    if (library.empty()) return;
    WriteLogStr(L"load smart vendra dll", library.c_str());
    // Never from the current folder: the name comes from the driver's files.
    UniqueModule module(LoadDriverLibrary(library.c_str()));
    WriteLogNum(L"load smart vendra dll", static_cast<int>(GetLastError()));
    if (!module) return;
    const auto close = reinterpret_cast<InkOrderCloseExport>(
        reinterpret_cast<void*>(GetProcAddress(module.get(), "FY07VendraCloseExW")));
    if (close == nullptr) return;
    WriteLogStr(L"call smart vendra api", printer);
    // The library must stay loaded until this call returns; module frees it when the function
    // ends.
    WriteLogNum(L"result", close(printer));
}

}  // namespace

void CMainFrame::OnTimer(UINT_PTR timerId)
{
    WriteLogNum(L"CMainFrame::OnTimer ID", static_cast<int>(timerId));
    if (timerId == kIconTimerId) {
        OnIconTimer();  // not the printer's business: runs while a maintenance function runs too
        return;
    }
    // The timers are left running here, so the check is only put off to a later tick.
    if (!m_UtyCall.CheckUtyCall(0)) {
        WriteLog(L"return utility executing");
        return;
    }
    if (timerId == m_nMaskTimer) {
        WriteLog(L"CMainFrame::OnTimer : Mask check");
        // Stopped during the check and set again afterwards, so the next period counts from the
        // end of the check and no timer is left when the window is to close.
        KillTimer(m_hWnd, m_nMaskTimer);
        m_nMaskTimer = 0;
        // Only 1 closes the window. StartUp reads -1 as a spooler that cannot tell, and here that
        // simply sets the timer again.
        if (IsMonitoringDisabled(m_szPrinterName) == 1) {
            // Called for its clean-up, in case the printer itself is gone; the window closes
            // whatever it answers.
            ChkDelPrn();
            WriteLog(L"Post WM_CLOSE(1)");
            PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        } else {
            m_nMaskTimer = SetTimer(m_hWnd, kMaskTimerId, kMaskTimerPeriod, nullptr);
        }
    } else if (timerId == m_nPrinterTimer) {
        WriteLog(L"CMainFrame::OnTimer : Printer check");
        KillTimer(m_hWnd, m_nPrinterTimer);
        m_nPrinterTimer = 0;
        if (m_fIconInstall || ChkDelPrn()) {
            m_nPrinterTimer = SetTimer(m_hWnd, kPrinterTimerId, m_nPrinterCheckPeriod, nullptr);
        } else {
            WriteLog(L"Post WM_CLOSE(2)");
            PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        }
    }
}

// Returns 1 to carry on and 0 only after the registration was withdrawn. A running maintenance
// function and an unreachable spooler both count as 1, so a doubtful answer removes nothing.
int CMainFrame::ChkDelPrn()
{
    WriteLog(L"CMainFrame::ChkDelPrn : start");
    WriteLogStr(L"PrinterName", m_szPrinterName);
    if (!m_UtyCall.CheckUtyCall(0)) return 1;

    WriteLog(L"enter : QV_OpenPrinter");
    UniquePrinter printer;
    DWORD error = ERROR_SUCCESS;
    const PrinterPresence presence = OpenPrinterChecked(m_szPrinterName, printer, &error);
    WriteLog(L"exit : QV_OpenPrinter");
    WriteLogNum(L"result", presence == PrinterPresence::Present ? 1 : 0);
    if (presence == PrinterPresence::Present) return 1;
    if (presence == PrinterPresence::Unknown) {
        // The spooler could not answer now: nothing is removed, the next check asks again.
        WriteLogNum(L"Printer not reachable", static_cast<int>(error));
        return 1;
    }

    // OnTimer has already stopped this timer, but a click on the icon can lead here while it still
    // runs.
    if (m_nPrinterTimer != 0) {
        KillTimer(m_hWnd, m_nPrinterTimer);
        m_nPrinterTimer = 0;
    }
    WriteLog(L"Delete Reg HKCU\\run");
    // Without a printer name the registration is kept under the port name, and the same name must
    // serve all the removals below.
    const bool byPort = m_szPrinterName[0] == L'\0';
    const wchar_t* keyName = byPort ? m_szPortName : m_szPrinterName;
    startup_registration::DelOldIconRegFile(HKEY_CURRENT_USER, startup_registration::kRunKey, keyName);
    startup_registration::DeleteRunValue(keyName);
    wchar_t recordPath[kTextCapacity] = {};
    // 0 means found here; otherwise recordPath may name no record, and nothing is deleted.
    if (FindPrinterRecord(keyName, byPort ? 1 : 0, recordPath, kTextCapacity) == 0)
        RegDeleteKeyW(HKEY_CURRENT_USER, recordPath);

    CloseInkOrdering(m_szDriverName, m_szPrinterName);
    return 0;
}
