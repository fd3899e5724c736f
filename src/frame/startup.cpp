#include <windows.h>
#include <winspool.h>

#include "app/diagnostic_log.h"
#include "base/unique_handle.h"
#include "config/profile.h"
#include "frame/main_frame.h"
#include "instances/instance_map.h"

namespace {

// 1 when the printer cannot be opened or its spooler data "ORVSetting" is the number 1.
int IsMonitoringDisabled(const wchar_t* printer)
{
    if (printer == nullptr || printer[0] == L'\0') return 0;
    UniquePrinter handle;
    if (!OpenPrinterForUse(printer, handle.put(), nullptr)) return 1;
    DWORD setting = 0;
    DWORD needed = 0;
    const DWORD rc = GetPrinterDataW(handle.get(), const_cast<wchar_t*>(L"ORVSetting"), nullptr,
                                     reinterpret_cast<BYTE*>(&setting), sizeof setting, &needed);
    return rc == ERROR_SUCCESS && setting == 1 ? 1 : 0;
}

}  // namespace

// Placeholder start-up: duplicate check, remove mode and the monitoring switch decide; the icon,
// menu, records and timers come with the start-up sequence proper.
int CMainFrame::StartUp()
{
    WriteLog(L"CMainFrame::StartUp");
    if (DuplicationChk() == 0) return 0;
    if (m_fRemove) {
        ClearMapPrinter(m_hMapFile, m_szPrinterName, m_szPortName, 3);
        if (m_hMapFile != nullptr) CloseHandle(m_hMapFile);
        m_hMapFile = nullptr;
        return 0;
    }
    if (IsMonitoringDisabled(m_szPrinterName)) {
        WriteLog(L"Orv is invalid.");
        return -1;
    }
    return 1;
}

int CMainFrame::LoadRegSet()
{
    WriteLog(L"CMainFrame::LoadRegSet");
    return 0;
}

int CMainFrame::LoadResDll(const wchar_t*)
{
    WriteLog(L"CMainFrame::LoadResDll");
    return 0;
}

int CMainFrame::SetTrayIcon(UINT, int)
{
    return 0;
}

int CMainFrame::OnReloadIcon(WPARAM, LPARAM)
{
    return 0;
}

int CMainFrame::DisableIconReg()
{
    WriteLog(L"CMainFrame::DisableIconReg");
    return 0;
}
