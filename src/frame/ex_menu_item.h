#pragma once
// One driver-defined extra item of the popup menu (command ids 920..998).
#include <windows.h>

#include "base/bounded_text.h"

class ExMenuItem {
public:
    ExMenuItem() noexcept { m_szText[0] = L'\0'; }
    virtual ~ExMenuItem() = default;

    UINT m_nID = 0;
    HBITMAP m_hBitmap = nullptr;
    wchar_t m_szText[kTextCapacity];
};

inline constexpr int kExMenuItemCount = 79;
inline constexpr UINT kFirstExMenuId = 920;
