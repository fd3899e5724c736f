// The icon while the shell is not ready to take it: at logon the program may start before the taskbar exists.
// The process stays and offers the icon again when the shell announces its taskbar ("TaskbarCreated") and,
// for shells that do not announce it, after pauses (frame/icon_retry.h).
#include "base/diagnostic_log.h"
#include "base/library_load.h"
#include "frame/icon_retry.h"
#include "frame/main_frame.h"

namespace {

using WindowMessageFilterFn = decltype(&ChangeWindowMessageFilterEx);
using ProcessMessageFilterFn = decltype(&ChangeWindowMessageFilter);

bool NotificationAreaExists()
{
    return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
}

}  // namespace

UINT TaskbarCreatedMessage() noexcept
{
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

void CMainFrame::LetTaskbarCreatedThrough()
{
    // A process started elevated (a driver's installer or updater starts it, and the manifest keeps the
    // elevation) gets no message from the shell's lower level unless its window lets it through: without the
    // shell's announcement, a taskbar created anew would never get the icon. The filter of one window exists
    // from Windows 7 on, the filter of the whole process from Vista on; both are looked up, not imported.
    const UINT message = TaskbarCreatedMessage();
    if (message == 0) {
        WriteLogNum(L"TaskbarCreated not registered", static_cast<int>(GetLastError()));
        return;
    }
    BOOL allowed = FALSE;
    if (const auto forWindow = reinterpret_cast<WindowMessageFilterFn>(
            reinterpret_cast<void*>(FindSystemFunction(L"user32.dll", "ChangeWindowMessageFilterEx")))) {
        allowed = forWindow(m_hWnd, message, MSGFLT_ALLOW, nullptr);
    } else if (const auto forProcess = reinterpret_cast<ProcessMessageFilterFn>(
                   reinterpret_cast<void*>(FindSystemFunction(L"user32.dll", "ChangeWindowMessageFilter")))) {
        allowed = forProcess(message, MSGFLT_ADD);
    } else {
        WriteLog(L"No message filter on this system");  // older systems deliver every message
        return;
    }
    if (allowed)
        WriteLog(L"TaskbarCreated let through the message filter");
    else
        WriteLogNum(L"TaskbarCreated not let through the message filter", static_cast<int>(GetLastError()));
}

BOOL CMainFrame::AddIconToShell()
{
    m_nid.hWnd = m_hWnd;
    if (!Shell_NotifyIconW(NIM_ADD, &m_nid)) {
        // A busy taskbar may time out on the add and take the icon all the same. If it accepts a change of the
        // icon, the icon is there, and ours: it is changed and removed like one the shell took at once.
        if (!Shell_NotifyIconW(NIM_MODIFY, &m_nid)) {
            m_nid.hWnd = nullptr;  // not registered: the clean-up has nothing to remove
            return FALSE;
        }
        WriteLog(L"Icon refused by the shell, but the shell holds it");
    }
    m_fIconPending = 0;
    if (m_nIconTimer != 0) {
        KillTimer(m_hWnd, m_nIconTimer);
        m_nIconTimer = 0;
    }
    return TRUE;
}

void CMainFrame::WaitForShell()
{
    m_fIconPending = 1;
    m_nIconRetries = 0;
    const bool notificationArea = NotificationAreaExists();
    WriteLog(notificationArea ? L"Icon refused by the shell, waiting for it"
                              : L"No notification area, waiting for the shell's announcement");
    ScheduleIconOffer(notificationArea);
}

void CMainFrame::OnIconTimer()
{
    if (m_nIconTimer != 0) KillTimer(m_hWnd, m_nIconTimer);
    m_nIconTimer = 0;
    if (!m_fIconPending) return;
    WriteLog(L"Icon offered to the shell again");
    if (AddIconToShell()) return;
    ++m_nIconRetries;
    ScheduleIconOffer(NotificationAreaExists());
}

void CMainFrame::ScheduleIconOffer(bool notificationArea)
{
    if (m_nIconTimer != 0) KillTimer(m_hWnd, m_nIconTimer);
    m_nIconTimer = 0;
    const DWORD delay = IconRetryDelayMs(m_fIconPending != 0, notificationArea, m_nIconRetries);
    if (delay == 0) return;
    m_nIconTimer = SetTimer(m_hWnd, kIconTimerId, delay, nullptr);
    if (m_nIconTimer == 0) WriteLogNum(L"Icon offer timer not started", static_cast<int>(GetLastError()));
}
