#include "app/diagnostic_log.h"
#include "frame/main_frame.h"

// Placeholder until menu command execution is built.
void CMainFrame::OnUniAux(UINT id)
{
    WriteLogNum(L"CMainFrame::OnUniAux", static_cast<int>(id));
}
