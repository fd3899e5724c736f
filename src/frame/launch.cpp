#include "app/diagnostic_log.h"
#include "frame/main_frame.h"

// Placeholders until launching the status window is built.
void CMainFrame::OnStatusWindow()
{
    WriteLog(L"CMainFrame::OnStatusWindow");
}

void CMainFrame::OnPreferences()
{
    WriteLog(L"CMainFrame::OnPreferences");
}
