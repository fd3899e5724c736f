#include "app/diagnostic_log.h"
#include "frame/main_frame.h"

// Placeholder until the popup menu is built.
int CMainFrame::OnTrayNotify(WPARAM, LPARAM)
{
    WriteLog(L"CMainFrame::OnTrayNotify");
    return 0;
}
