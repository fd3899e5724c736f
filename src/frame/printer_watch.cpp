#include "app/diagnostic_log.h"
#include "frame/main_frame.h"

// Placeholders until the timers and the printer-removal watch are built.
void CMainFrame::OnTimer(UINT_PTR timerId)
{
    WriteLogNum(L"CMainFrame::OnTimer ID", static_cast<int>(timerId));
}

int CMainFrame::ChkDelPrn()
{
    WriteLog(L"CMainFrame::ChkDelPrn : start");
    return 1;
}
