// The icon while the shell is not ready to take it: at logon the program may start before the taskbar exists.
// The process stays and offers the icon again when the shell announces its taskbar ("TaskbarCreated") and,
// for shells that do not announce it, after growing pauses (frame/icon_retry.h).
#include "base/diagnostic_log.h"
#include "frame/icon_retry.h"
#include "frame/main_frame.h"

namespace {

bool NotificationAreaExists()
{
    return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
}

}  // namespace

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
    ScheduleIconOffer(true);
}

void CMainFrame::ScheduleIconOffer(bool notificationArea)
{
    if (m_nIconTimer != 0) KillTimer(m_hWnd, m_nIconTimer);
    m_nIconTimer = 0;
    const DWORD delay = IconRetryDelayMs(m_fIconPending != 0, notificationArea, m_nIconRetries);
    if (delay == 0) return;
    m_nIconTimer = SetTimer(m_hWnd, kIconTimerId, delay, nullptr);
}
