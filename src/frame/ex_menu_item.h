#pragma once
// One driver-defined extra item of the popup menu (command ids 920..998).
#include <windows.h>
#include <oleacc.h>

#include "base/bounded_text.h"
#include "base/unique_handle.h"
#include "config/driver_menu_keys.h"

class ExMenuItem {
public:
    ExMenuItem() noexcept
    {
        m_szText[0] = L'\0';
        m_msaa.dwMSAASignature = static_cast<DWORD>(MSAA_MENU_SIG);
        m_msaa.cchWText = 0;
        m_msaa.pszWText = m_szText;
    }
    virtual ~ExMenuItem() = default;
    ExMenuItem(const ExMenuItem&) = delete;  // the MSAA block points into the record itself
    ExMenuItem& operator=(const ExMenuItem&) = delete;

    UINT m_nID = 0;
    UniqueBitmap m_hBitmap;
    wchar_t m_szText[kTextCapacity];
    // The menu item's data: screen readers find the caption of an owner-drawn item through this block.
    MSAAMENUINFO m_msaa;
};
