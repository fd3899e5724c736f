#include "frame/main_frame.h"

// Placeholders until the owner-drawn extra items are built.
void CMainFrame::OnMeasureItem(WPARAM, MEASUREITEMSTRUCT*) {}

void CMainFrame::OnDrawItem(WPARAM, DRAWITEMSTRUCT*) {}
