#include "app/diagnostic_log.h"
#include "frame/main_frame.h"

// Placeholder until the popup menu is built.
int CMainFrame::OnTrayNotify(WPARAM, LPARAM)
{
    WriteLog(L"CMainFrame::OnTrayNotify");
    return 0;
}

// Placeholders until the driver-defined items and the right-to-left layout are built.
BOOL CMainFrame::AddExMenu(HMENU)
{
    return TRUE;
}

BOOL CMainFrame::IsRtlOS(HMENU)
{
    return FALSE;
}
