/*
 * Sets the frame up empty, creates its window and releases what it holds when the window goes.
 * Teardown enters at OnDestroy, which lets a running maintenance function finish before
 * DestroyWindow. Handles and timer ids double as flags: null or 0 means nothing to release.
 */
#include "frame/main_frame.h"

#include <cwchar>
#include <new>

#include "base/diagnostic_log.h"
#include "instances/instance_map.h"

CMainFrame* g_pMainFrame = nullptr;

CMainFrame::CMainFrame()
{
    m_szPortName[0] = m_szModelID[0] = m_szPrinterName[0] = m_szDriverName[0] = m_szTargetKey[0] = L'\0';
    m_szResDllPath[0] = m_szDatPath[0] = L'\0';
    for (auto& message : m_szMessages) message[0] = L'\0';
    ZeroMemory(&m_nid, sizeof m_nid);
    // A failed allocation yields null instead of an exception, and the count below then becomes 0
    // to match.
    m_ExMenuItems.reset(new (std::nothrow) ExMenuItem[kExMenuItemCount]);
    m_nExMenuItems = m_ExMenuItems ? kExMenuItemCount : 0;
}

BOOL CMainFrame::CreateFrameWindow(const wchar_t* className, const wchar_t* title, DWORD style, HINSTANCE instance,
                                   void* param)
{
    WNDCLASSW wc = {};
    wc.style = CS_BYTEALIGNWINDOW;
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = instance;
    // COLOR_SCROLLBAR is 0, so without the added 1 the brush would be null and Windows would paint
    // no background.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_SCROLLBAR + 1));
    wc.lpszClassName = className;
    RegisterClassW(&wc);  // an already registered class is fine
    m_hWnd = CreateWindowExW(0, className, title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             nullptr, nullptr, instance, param);
    return m_hWnd != nullptr;
}

BOOL CMainFrame::CheckUtyCall()
{
    WriteLog(L"CMainFrame::CheckUtyCall");
    return m_UtyCall.CheckUtyCall(1);
}

void CMainFrame::OnDestroy()
{
    struct GiveUnitBack {
        CUtyCall& runner;
        ~GiveUnitBack() { runner.EndClosing(); }
    } const giveUnitBack{m_UtyCall};
    CheckUtyCall();
    // The frame's own clean-up, not the Windows function of that name.
    DestroyWindow();
}

int CMainFrame::DestroyWindow()
{
    WriteLog(L"CMainFrame::DestroyWindow");
    if (m_nMaskTimer != 0) {
        KillTimer(m_hWnd, m_nMaskTimer);
        m_nMaskTimer = 0;
    }
    if (m_hMapFile) {
        // Works through the open mapping, so the handle is closed only afterwards.
        ClearMapPrinter(m_hMapFile.get(), m_szPrinterName, m_szPortName, 3, m_hWnd);
        m_hMapFile.reset();
    }
    if (m_nid.hWnd != nullptr) {
        Shell_NotifyIconW(NIM_DELETE, &m_nid);
        m_nid.hWnd = nullptr;
    }
    // The shell has no icon of ours any more (or never took one).
    m_nid.hIcon = nullptr;
    // Freed only after the shell was told to drop the icon that m_nid referred to.
    for (auto& icon : m_hIcons) icon.reset();
    m_hMenu.reset();
    if (m_nPrinterTimer != 0) {
        KillTimer(m_hWnd, m_nPrinterTimer);
        m_nPrinterTimer = 0;
    }
    ChkDelPrn();
    return 0;
}
