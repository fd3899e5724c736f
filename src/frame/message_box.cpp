/*
 * Shows message boxes that switch to right-to-left layout when the text or the caption holds at
 * least one right-to-left character.
 */
#include <windows.h>

#include <cwchar>
#include <memory>
#include <new>

#include "frame/main_frame.h"

int IsRtlString(const wchar_t* text)
{
    if (text == nullptr) return 0;
    const std::size_t length = std::wcslen(text);
    if (length == 0 || length > static_cast<std::size_t>(INT_MAX)) return 0;
    std::unique_ptr<WORD[]> types(new (std::nothrow) WORD[length]);
    if (!types) return 0;
    if (GetStringTypeExW(GetSystemDefaultLCID(), CT_CTYPE2, text, static_cast<int>(length), types.get()) != TRUE)
        return 0;
    for (std::size_t i = 0; i < length; ++i) {
        // These types are numbers, not bits: a test with & would also take a plain digit (3) for
        // right-to-left (2).
        if (types[i] == C2_RIGHTTOLEFT) return 1;
    }
    return 0;
}

int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags)
{
    if (IsRtlString(text) || IsRtlString(caption)) flags |= MB_RTLREADING | MB_RIGHT;
    return MessageBoxW(owner, text, caption, flags);
}
