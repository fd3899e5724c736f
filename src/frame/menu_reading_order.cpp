#include "frame/menu_reading_order.h"

#include "base/diagnostic_log.h"
#include "base/unique_handle.h"

namespace {

constexpr const wchar_t* kProbeClass = L"QsRightOrderProbe";

LONG ItemWidth(HWND window, HMENU bar, int position)
{
    RECT rect = {};
    return GetMenuItemRect(window, bar, position, &rect) ? rect.right - rect.left : 0;
}

}  // namespace

bool SystemSizesRightOrderItems()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kProbeClass;
    RegisterClassW(&windowClass);  // already registered by an earlier probe: fine

    UniqueMenu menu(CreateMenu());
    if (!menu) return true;
    AppendMenuW(menu.get(), MF_STRING, 1, L"Menu");
    AppendMenuW(menu.get(), MF_STRING, 2, L"Menu");
    // The bit is given as the program gives it to its items, through the item's type: in AppendMenu's flags the
    // same bit means another thing.
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE;
    item.fType = MFT_STRING | MFT_RIGHTORDER;
    if (!SetMenuItemInfoW(menu.get(), 2, FALSE, &item)) return true;
    const UniqueWindow window(CreateWindowExW(0, kProbeClass, L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200, nullptr,
                                              menu.get(), instance, nullptr));
    if (!window) return true;  // cannot tell: keep the layout as designed
    // The window owns the menu bar from here on and destroys it with itself.
    const HMENU bar = menu.release();
    const LONG plain = ItemWidth(window.get(), bar, 0);
    const LONG rightOrder = ItemWidth(window.get(), bar, 1);
    return plain <= 0 || rightOrder > 0;
}

UINT RightToLeftItemType()
{
    static const bool sized = SystemSizesRightOrderItems();
    if (!sized) WriteLog(L"Right-order menu items not sized by this system: right-justified only");
    return sized ? (MFT_RIGHTORDER | MFT_RIGHTJUSTIFY) : MFT_RIGHTJUSTIFY;
}
