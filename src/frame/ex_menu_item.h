#pragma once
// One driver-defined extra item of the popup menu (command ids 920..998).
#include <windows.h>

#include "base/bounded_text.h"
#include "base/unique_handle.h"
#include "config/driver_menu_keys.h"
#include "contracts/menu_item_data.h"

class ExMenuItem {
public:
    // The block takes only the caption's address (spelled &[0]: g++ takes the bare array here for a read of it).
    ExMenuItem() noexcept : m_msaa(&m_szText[0]) { m_szText[0] = L'\0'; }
    virtual ~ExMenuItem() = default;
    ExMenuItem(const ExMenuItem&) = delete;  // the MSAA block points into the record itself
    ExMenuItem& operator=(const ExMenuItem&) = delete;

    UINT m_nID = 0;
    UniqueBitmap m_hBitmap;
    wchar_t m_szText[kTextCapacity];
    // The menu item's data: screen readers find the caption of an owner-drawn item through this block.
    MenuItemData m_msaa;
};
