// The mouse on the icon, the driver-defined items of the popup menu and the menu's reading direction.
#include <windows.h>

#include "base/diagnostic_log.h"
#include "config/driver_menu_keys.h"
#include "frame/main_frame.h"
#include "frame/menu_text.h"
#include "setupdata/setup_data_source.h"

namespace {

constexpr UINT kLastExMenuItemId = 998;

bool KeyDown(int key)
{
    // The high bit says the key is down now; the low bit, about an earlier press, is masked out.
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

// The handle as the log's number: only its low 32 bits, enough to tell null from a handle.
int HandleNumber(const void* handle)
{
    return static_cast<int>(reinterpret_cast<INT_PTR>(handle));
}

}  // namespace

ExMenuItem* CMainFrame::ExMenuItemById(UINT id)
{
    // The lower bound is tested before the subtraction, which would wrap round to a huge unsigned
    // number for a smaller id. Null is the answer for ids that are not the driver's, and
    // OnMeasureItem and OnDrawItem leave such items alone.
    if (!m_ExMenuItems || id < kFirstExMenuId || id - kFirstExMenuId >= static_cast<UINT>(m_nExMenuItems))
        return nullptr;
    return &m_ExMenuItems[id - kFirstExMenuId];
}

int CMainFrame::OnTrayNotify(WPARAM, LPARAM lParam)
{
    const UINT mouse = static_cast<UINT>(lParam);
    if (mouse == WM_LBUTTONDBLCLK) {
        // ChkDelPrn is more than a question: when the printer is gone it removes the registration
        // and returns 0, and closing the window is left to the caller. With m_fIconInstall set it
        // is not called at all.
        if (m_fIconInstall || ChkDelPrn()) {
            OnStatusWindow();
        } else {
            WriteLog(L"Post WM_CLOSE(1)");
            PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        }
        return 1;
    }
    if (mouse != WM_RBUTTONDOWN) return 0;
    if (!m_fIconInstall && !ChkDelPrn()) {
        WriteLog(L"Post WM_CLOSE(2)");
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return 1;
    }
    // The menu's owner must be the foreground window, or a click elsewhere would not close the menu.
    SetForegroundWindow(m_hWnd);
    SetFocus(m_hWnd);
    // Control, Shift and Space held during the right click end the program instead of opening the
    // menu.
    if (KeyDown(VK_CONTROL) && KeyDown(VK_SHIFT) && KeyDown(VK_SPACE)) {
        WriteLog(L"Post WM_CLOSE(3)");
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return 1;
    }
    POINT cursor = {};
    GetCursorPos(&cursor);
    HMENU popup = m_hMenu ? GetSubMenu(m_hMenu.get(), 0) : nullptr;
    // Climbs from a child window to the first window that is not one, which then owns the menu and
    // gets its commands.
    HWND owner = m_hWnd;
    while (owner != nullptr && (GetWindowLongW(owner, GWL_STYLE) & WS_CHILD) != 0) owner = GetParent(owner);
    if (popup == nullptr || owner == nullptr) return 1;
    DrawMenuBar(owner);
    // Returns only once the menu has closed. Without TPM_RETURNCMD the choice reaches the owner as
    // WM_COMMAND, so the result is not needed here.
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, owner, nullptr);
    // A message after the menu, so a second click on the icon opens it again instead of being swallowed.
    PostMessageW(owner, WM_NULL, 0, 0);
    return 1;
}

void CMainFrame::OnTaskbarCreated()
{
    WriteLog(L"CMainFrame::OnTaskbarCreated");
    // The new taskbar gets the current image and tip; one that refuses it is waited for as at the start.
    if ((m_nid.hWnd != nullptr || m_fIconPending) && !AddIconToShell()) WaitForShell();
}

BOOL CMainFrame::AddExMenu(HMENU popup)
{
    WriteLog(L"CMainFrame::AddExMenu");
    wchar_t keyPath[kTextCapacity];
    const bool haveKeyPath = FormatMenuKeyPath(keyPath, kTextCapacity, m_szDriverName);
    // Added before the key path is checked, so the menu gets this separator even when no driver
    // item follows.
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    if (!haveKeyPath) return FALSE;

    wchar_t inkOrderName[kTextCapacity];
    GetDepExeName(inkOrderName, kTextCapacity);
    const BOOL inkOrderEnabled = IsEnableInkOrder();
    const UINT inkOrderId = FindInkOrderMenu(kFirstExMenuId, kLastExMenuItemId, inkOrderName);

    wchar_t updateName[kTextCapacity];
    if (GetDriverUpdateExeName(updateName, kTextCapacity)) WriteLog(L"CMainFrame::AddExMenu  bIsDriverUpdate = TRUE");

    const SetupDataSource setupData = PrinterSetupData();
    const WideString separators = setupData.Value(keyPath, L"Separators");
    WriteLogStr(L"CMainFrame::AddExMenu : csSeparators", separators.c_str());
    // A list that would not fit SeparatorList's buffer ends the work here, before the first driver
    // item is added.
    if (separators.size() >= kTextCapacity) return FALSE;
    SeparatorList separatorList(separators.c_str());

    long shown = 0;
    for (UINT id = kFirstExMenuId; id <= kLastExMenuItemId; ++id) {
        wchar_t valueName[kTextCapacity];
        if (!FormatMenuValueName(valueName, kTextCapacity, id)) return FALSE;
        const WideString command = setupData.Value(keyPath, valueName);
        WriteLogStr(L"ValueName", command.c_str());
        // An item needs both a command in the setup data and a caption in the resource library. An
        // id lacking either is skipped, not taken as the end, so gaps between ids are allowed.
        if (command.empty()) continue;

        wchar_t caption[kTextCapacity] = {};
        LoadStringW(m_hResDll.get(), id, caption, static_cast<int>(kTextCapacity));  // cut at 259 characters
        WriteLogStr(L"MenuName", caption);
        // Emptying the caption lets the next test drop the ink-ordering item, so it is neither
        // shown nor counted.
        if (id == inkOrderId && !inkOrderEnabled) caption[0] = L'\0';
        if (caption[0] == L'\0') continue;
        ExMenuItem* item = ExMenuItemById(id);
        if (item == nullptr) continue;

        // Counted only after every skip, because separator positions refer to shown items and not
        // to ids. With the list "3" and the second id skipped, the separator goes before the
        // fourth id, the third item shown.
        ++shown;
        if (separatorList.TakeSeparatorBefore(shown)) AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        item->m_hBitmap.reset();
        // A failed load leaves null, which PictureSize reports as 0 x 0, so the item is still
        // added.
        item->m_hBitmap.reset(LoadBitmapW(m_hBmpDll, MAKEINTRESOURCEW(id)));
        WriteLogNum(L"Bmp Handle", HandleNumber(item->m_hBitmap.get()));
        item->m_nID = id;
        WriteLogNum(L"ID", static_cast<int>(id));
        if (!CopyBounded(item->m_szText, caption)) return FALSE;
        item->m_msaa.SetCaptionLength(static_cast<DWORD>(BoundedLength(item->m_szText, kTextCapacity)));
        // An owner-drawn item gives the menu no caption to draw. OnMeasureItem and OnDrawItem find
        // the text and picture again by id, so both must be stored in the item first.
        const BOOL appended = AppendMenuW(popup, MF_OWNERDRAW, id, item->m_msaa.ItemData());
        WriteLogNum(L"AppendMenu", appended);
    }
    return TRUE;
}

// Judges by the caption of the Preferences item, not by the system's language, so the menu must
// already be loaded from the driver's resources. StartUp keeps the answer in m_fRtlMenu before it
// adds the driver's items, and drawing follows it.
BOOL CMainFrame::IsRtlOS(HMENU popup)
{
    WriteLog(L"CMainFrame::IsRtlOS");
    if (popup == nullptr) return FALSE;
    // With no buffer the call returns the length without the terminator, hence the one character
    // more below.
    const int length = GetMenuStringW(popup, ID_PREFERENCES, nullptr, 0, MF_BYCOMMAND);
    WriteLogNum(L"StringSize", length);
    if (length <= 0) return FALSE;
    WideString caption(static_cast<std::size_t>(length) + 1, L'\0');
    const int read = GetMenuStringW(popup, ID_PREFERENCES, caption.data(), length + 1, MF_BYCOMMAND);
    // Drops the terminator's place from the size; a failed read leaves an empty text, which counts
    // as left to right.
    caption.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    WriteLogStr(L"EnvName", caption.c_str());
    WriteLogNum(L"EnvNameLen", static_cast<int>(caption.size()));
    const BOOL rtl = IsRtlString(caption.c_str()) ? TRUE : FALSE;
    WriteLogStr(L"RtlReading", rtl ? L"TRUE" : L"FALSE");
    return rtl;
}
