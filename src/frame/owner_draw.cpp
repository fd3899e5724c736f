// The driver-defined items are owner-drawn: picture, caption, reading direction and the shield.
#include <windows.h>
#include <shellapi.h>

#include "base/diagnostic_log.h"
#include "base/unique_handle.h"
#include "frame/item_layout.h"
#include "frame/main_frame.h"

namespace {

using StockIconQuery = HRESULT(WINAPI*)(SHSTOCKICONID, UINT, SHSTOCKICONINFO*);

int TextLength(const wchar_t* text)
{
    return static_cast<int>(BoundedLength(text, kTextCapacity));
}

int HandleNumber(const void* handle)
{
    return static_cast<int>(reinterpret_cast<INT_PTR>(handle));
}

// The picture's size; 0 x 0 without one.
SIZE PictureSize(HBITMAP bitmap)
{
    BITMAP info = {};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0) return SIZE{};
    return SIZE{info.bmWidth, info.bmHeight};
}

// The DPI of the screen the context draws on; the layout scales with it.
int DpiOf(HDC dc)
{
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    return dpi > 0 ? dpi : kDefaultDpi;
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
    const ItemBox place = ShieldOver({left, top, left + width, top + height}, DpiOf(dc));
    const BOOL drawn =
        DrawIconEx(dc, place.left, place.top, shield.get(), place.Width(), place.Height(), 0, nullptr, DI_NORMAL);
    WriteLogNum(L"LastError", static_cast<int>(GetLastError()));
    WriteLogNum(L"bDraw", drawn);
    return result;
}

BOOL CMainFrame::IsDriverUpdateItem(UINT id)
{
    wchar_t name[kTextCapacity];
    return GetDriverUpdateExeName(name, kTextCapacity) && IsDriverUpdateMenu(id, name) ? TRUE : FALSE;
}

namespace {

// Two information contexts of the display: one in its own font, one in the font menus are drawn in, selected
// for the context's life so that measuring an item switches no font. Empty contexts when they cannot be made.
void MakeMeasureContext(UniqueDc& info, UniqueGdiObject& menuFont, UniqueDc& menuInfo)
{
    menuInfo.reset();
    info.reset(CreateICW(L"DISPLAY", nullptr, nullptr, nullptr));
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    menuFont.reset(info && SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)
                       ? CreateFontIndirectW(&metrics.lfMenuFont)
                       : nullptr);
    if (menuFont) {
        menuInfo.reset(CreateICW(L"DISPLAY", nullptr, nullptr, nullptr));
        if (menuInfo) SelectObject(menuInfo.get(), menuFont.get());
    }
}

}  // namespace

void CMainFrame::OnEnterMenuLoop()
{
    MakeMeasureContext(m_hMeasureIc, m_hMenuFont, m_hMenuFontIc);
    // Asked once for the loop: some systems compute these from the menu font at every call.
    m_nMenuCheckWidth = GetSystemMetrics(SM_CXMENUCHECK);
    m_nMenuItemHeight = GetSystemMetrics(SM_CYMENU);
    m_hPictureDc.reset(CreateCompatibleDC(nullptr));  // the screen's, as the menu's own context is
}

void CMainFrame::OnExitMenuLoop() noexcept
{
    m_hPictureDc.reset();
    m_hMenuFontIc.reset();  // before the font it holds
    m_hMenuFont.reset();
    m_hMeasureIc.reset();
    m_nMenuCheckWidth = 0;
    m_nMenuItemHeight = 0;
}

void CMainFrame::OnMeasureItem(WPARAM, MEASUREITEMSTRUCT* measure)
{
    if (measure == nullptr) return;
    const ExMenuItem* item = ExMenuItemById(measure->itemID);
    if (item == nullptr) return;
    // Measured outside a menu loop: contexts of its own for this item.
    UniqueDc ownInfo;
    UniqueGdiObject ownFont;
    UniqueDc ownMenuInfo;
    if (!m_hMeasureIc) MakeMeasureContext(ownInfo, ownFont, ownMenuInfo);
    const HDC info = m_hMeasureIc ? m_hMeasureIc.get() : ownInfo.get();
    const HDC menuInfo = m_hMeasureIc ? m_hMenuFontIc.get() : ownMenuInfo.get();

    const int length = TextLength(item->m_szText);
    SIZE extent = {};
    SIZE inMenuFont = {};
    int dpi = kDefaultDpi;
    if (info != nullptr) {
        GetTextExtentPoint32W(info, item->m_szText, length, &extent);
        dpi = DpiOf(info);
    }
    if (menuInfo != nullptr) GetTextExtentPoint32W(menuInfo, item->m_szText, length, &inMenuFont);
    const SIZE picture = PictureSize(item->m_hBitmap.get());
    const bool inLoop = m_nMenuItemHeight != 0;
    const int checkWidth = inLoop ? m_nMenuCheckWidth : GetSystemMetrics(SM_CXMENUCHECK);
    const int width = ItemWidth(checkWidth, extent.cx, inMenuFont.cx, picture.cx, picture.cy, dpi);
    measure->itemWidth = static_cast<UINT>(width);
    measure->itemHeight = static_cast<UINT>(inLoop ? m_nMenuItemHeight : GetSystemMetrics(SM_CYMENU));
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
    const int backgroundColor = selected ? COLOR_HIGHLIGHT : COLOR_MENU;
    const COLORREF background = GetSysColor(backgroundColor);
    FillRect(dc, &rect, GetSysColorBrush(backgroundColor));  // the system's own brush: nothing to make per item

    const SIZE picture = PictureSize(item->m_hBitmap.get());
    const ItemBox box = {rect.left, rect.top, rect.right, rect.bottom};
    const ItemLayout layout = LayOutItem(box, picture.cx, picture.cy, DpiOf(dc), m_fRtlMenu == 1);
    if (layout.hasPicture) {
        const ItemBox& at = layout.picture;
        // The menu loop's memory context, or one of this item's own when drawn outside a loop.
        UniqueDc ownMemory;
        if (!m_hPictureDc) ownMemory.reset(CreateCompatibleDC(dc));
        if (const HDC memory = m_hPictureDc ? m_hPictureDc.get() : ownMemory.get()) {
            const HGDIOBJ previous = SelectObject(memory, item->m_hBitmap.get());
            if (at.Width() == picture.cx && at.Height() == picture.cy) {
                BitBlt(dc, at.left, at.top, at.Width(), at.Height(), memory, 0, 0, SRCCOPY);
            } else {
                // On a high-DPI screen the picture grows with the rest of the item.
                const int previousMode = SetStretchBltMode(dc, COLORONCOLOR);
                StretchBlt(dc, at.left, at.top, at.Width(), at.Height(), memory, 0, 0, picture.cx, picture.cy, SRCCOPY);
                SetStretchBltMode(dc, previousMode);
            }
            SelectObject(memory, previous);
        }
        if (IsDriverUpdateItem(draw->itemID)) {
            WriteLog(L"DriverUpdateMenuDrawn");
            Qv_SHGetStockSmallIconInfo(dc, at.left, at.top, at.Width(), at.Height());
        }
    }

    const COLORREF previousText = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    const COLORREF previousBackground = SetBkColor(dc, background);
    const int length = TextLength(item->m_szText);
    SIZE extent = {};
    GetTextExtentPoint32W(dc, item->m_szText, length, &extent);
    const int y = CaptionTop(box, extent.cy);
    if (m_fRtlMenu == 1) {
        const UINT previousAlign = GetTextAlign(dc);
        if (SetTextAlign(dc, TA_RTLREADING | TA_RIGHT) == GDI_ERROR) WriteLog(L"GDI Error");
        TextOutW(dc, layout.captionX, y, item->m_szText, length);
        SetTextAlign(dc, previousAlign);
    } else {
        TextOutW(dc, layout.captionX, y, item->m_szText, length);
    }
    SetBkColor(dc, previousBackground);
    SetTextColor(dc, previousText);
}
