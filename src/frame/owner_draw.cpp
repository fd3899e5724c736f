// The driver-defined items are owner-drawn: picture, caption, reading direction and the shield.
#include <windows.h>
#include <shellapi.h>

#include "app/diagnostic_log.h"
#include "base/unique_handle.h"
#include "frame/main_frame.h"

namespace {

// Layout of an item, in device pixels.
constexpr int kBitmapInset = 4;         // item's leading edge to the picture
constexpr int kCaptionOffsetNoBitmap = 20;  // stands for picture width plus inset when there is no picture
constexpr int kCaptionGap = 10;         // that offset to the caption
constexpr int kShieldInset = 5;         // shield relative to the picture's top-left corner
constexpr int kShieldShrink = 4;        // the shield is this much narrower and lower than the picture

using StockIconQuery = HRESULT(WINAPI*)(SHSTOCKICONID, UINT, SHSTOCKICONINFO*);

int TextLength(const wchar_t* text)
{
    return static_cast<int>(BoundedLength(text, kTextCapacity));
}

int HandleNumber(const void* handle)
{
    return static_cast<int>(reinterpret_cast<INT_PTR>(handle));
}

}  // namespace

HRESULT Qv_SHGetStockSmallIconInfo(HDC dc, int left, int top, int width, int height)
{
    WriteLog(L"Qv_SHGetStockSmallIconInfo");
    // Looked up at run time: systems before Windows Vista have no stock icons.
    HMODULE shell = GetModuleHandleW(L"Shell32.dll");
    WriteLogNum(L"hMod", HandleNumber(shell));
    if (shell == nullptr) return -1;
    const FARPROC entry = GetProcAddress(shell, "SHGetStockIconInfo");
    WriteLogNum(L"pShStockIconInfo", HandleNumber(reinterpret_cast<void*>(entry)));
    if (entry == nullptr) return -1;
    const auto query = reinterpret_cast<StockIconQuery>(reinterpret_cast<void*>(entry));

    SHSTOCKICONINFO info = {};
    info.cbSize = sizeof info;
    const HRESULT result = query(SIID_SHIELD, SHGSI_ICON | SHGSI_SMALLICON, &info);
    if (result == S_OK)
        WriteLog(L"Success hRes == S_OK");
    else
        WriteLogNum(L"Error hRes", static_cast<int>(result));
    const UniqueIcon shield(info.hIcon);
    WriteLogNum(L"hiconShield", HandleNumber(shield.get()));
    const BOOL drawn = DrawIconEx(dc, left + kShieldInset, top + kShieldInset, shield.get(), width - kShieldShrink,
                                  height - kShieldShrink, 0, nullptr, DI_NORMAL);
    WriteLogNum(L"LastError", static_cast<int>(GetLastError()));
    WriteLogNum(L"bDraw", drawn);
    return result;
}

BOOL CMainFrame::IsDriverUpdateItem(UINT id)
{
    wchar_t name[kTextCapacity];
    return GetDriverUpdateExeName(name, kTextCapacity) && IsDriverUpdateMenu(id, name) ? TRUE : FALSE;
}

void CMainFrame::OnMeasureItem(WPARAM, MEASUREITEMSTRUCT* measure)
{
    if (measure == nullptr) return;
    const ExMenuItem* item = ExMenuItemById(measure->itemID);
    if (item == nullptr) return;
    SIZE extent = {};
    if (const UniqueDc info{CreateICW(L"DISPLAY", nullptr, nullptr, nullptr)})
        GetTextExtentPoint32W(info.get(), item->m_szText, TextLength(item->m_szText), &extent);
    measure->itemWidth = static_cast<UINT>(GetSystemMetrics(SM_CXMENUCHECK) + extent.cx);
    measure->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU));
}

void CMainFrame::OnDrawItem(WPARAM, DRAWITEMSTRUCT* draw)
{
    if (draw == nullptr) return;
    const ExMenuItem* item = ExMenuItemById(draw->itemID);
    if (item == nullptr) return;
    WriteLog(L"CMainFrame::OnDrawItem ExMenuDrawn");

    HDC dc = draw->hDC;
    const RECT& rect = draw->rcItem;
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    const COLORREF background = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU);
    if (const UniqueGdiObject brush{CreateSolidBrush(background)})
        FillRect(dc, &rect, static_cast<HBRUSH>(brush.get()));

    int offset = kCaptionOffsetNoBitmap;
    BITMAP bitmap = {};
    if (item->m_hBitmap != nullptr && GetObjectW(item->m_hBitmap, sizeof bitmap, &bitmap) != 0) {
        const int w = bitmap.bmWidth;
        const int h = bitmap.bmHeight;
        const int x = m_fRtlMenu == 1 ? rect.right - w - kBitmapInset : rect.left + kBitmapInset;
        const int y = rect.top + (rect.bottom - rect.top - h) / 2;
        if (const UniqueDc memory{CreateCompatibleDC(dc)}) {
            const HGDIOBJ previous = SelectObject(memory.get(), item->m_hBitmap);
            BitBlt(dc, x, y, w, h, memory.get(), 0, 0, SRCCOPY);
            SelectObject(memory.get(), previous);
        }
        offset = w + kBitmapInset;
        if (IsDriverUpdateItem(draw->itemID)) {
            WriteLog(L"DriverUpdateMenuDrawn");
            Qv_SHGetStockSmallIconInfo(dc, x, y, w, h);
        }
    }

    const COLORREF previousText = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    const COLORREF previousBackground = SetBkColor(dc, background);
    const int length = TextLength(item->m_szText);
    SIZE extent = {};
    GetTextExtentPoint32W(dc, item->m_szText, length, &extent);
    const int y = rect.top + (rect.bottom - rect.top - extent.cy) / 2;
    if (m_fRtlMenu == 1) {
        const UINT previousAlign = GetTextAlign(dc);
        if (SetTextAlign(dc, TA_RTLREADING | TA_RIGHT) == GDI_ERROR) WriteLog(L"GDI Error");
        TextOutW(dc, rect.right - offset - kCaptionGap, y, item->m_szText, length);
        SetTextAlign(dc, previousAlign);
    } else {
        TextOutW(dc, rect.left + offset + kCaptionGap, y, item->m_szText, length);
    }
    SetBkColor(dc, previousBackground);
    SetTextColor(dc, previousText);
}
