#include "base/diagnostic_log.h"
#include "frame/main_frame.h"
#include "setupdata/setup_data_cache.h"

#include <new>

namespace {

void OnCommand(CMainFrame& frame, WPARAM wParam)
{
    const UINT id = LOWORD(wParam);
    if (id == ID_STATUS_WINDOW)
        frame.OnStatusWindow();
    else if (id == ID_PREFERENCES)
        frame.OnPreferences();
    else if (id >= ID_EXMENU_FIRST && id <= ID_EXMENU_LAST)
        frame.OnUniAux(id);
}

}  // namespace

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    CMainFrame* frame = g_pMainFrame;
    // One message is one operation: the spooler's answers about the driver are asked once within it.
    const SetupDataOperation operation;
    // A close sent while the close waits for a maintenance function is answered here: the default processing
    // would destroy the window inside the first close's WM_DESTROY, before its clean-up has run.
    if (frame != nullptr && frame->IsClosing() && message == WM_CLOSE) return 0;
    // No memory for a handler's texts drops that message's work; the window and the process go on. Once the
    // close has begun, messages sent while it waits for a maintenance function (a driver's export may send to
    // this window, or own a dialog by it) get the default processing alone: no popup or command.
    if (frame != nullptr && !frame->IsClosing()) try {
            switch (message) {
                case WM_DESTROY:
                    WriteLog(L"WM_DESTROY");
                    frame->OnDestroy();
                    PostQuitMessage(0);
                    break;
                case WM_CLOSE:
                    WriteLog(L"WM_CLOSE");
                    break;
                case WM_DRAWITEM:
                    frame->OnDrawItem(wParam, reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
                    break;
                case WM_MEASUREITEM:
                    frame->OnMeasureItem(wParam, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
                    break;
                case WM_ENTERMENULOOP:
                    frame->OnEnterMenuLoop();
                    break;
                case WM_EXITMENULOOP:
                    frame->OnExitMenuLoop();
                    break;
                case WM_COMMAND:
                    OnCommand(*frame, wParam);
                    break;
                case WM_TIMER:
                    frame->OnTimer(wParam);
                    break;
                case WM_TRAY_NOTIFY:
                    frame->OnTrayNotify(wParam, lParam);
                    break;
                case WM_RELOAD_ICON:
                    frame->OnReloadIcon(wParam, lParam);
                    break;
                default:
                    if (message == TaskbarCreatedMessage() && message != 0) frame->OnTaskbarCreated();
                    break;
            }
        } catch (const std::bad_alloc&) {
            if (message == WM_DESTROY) PostQuitMessage(0);  // the process must still end
        }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
