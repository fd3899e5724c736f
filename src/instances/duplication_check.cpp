#include "frame/main_frame.h"

// Placeholder until the instance map is built: every instance goes on.
int CMainFrame::DuplicationChk()
{
    return 1;
}
