#pragma once
// Contract with screen readers (src/contracts: what outside components and the program share; only Windows and
// standard headers): the data of the popup's owner-drawn items, by Active Accessibility's convention for
// owner-drawn menus. Windows keeps only the item's data pointer; a screen reader, from a process of its own,
// reads the block at that very address: MSAA_MENU_SIG, the caption's length in UTF-16 units (without the
// terminator) and the caption's address. The reader trusts the block's fixed layout, so the pins below hold
// it in the i686 build, and the unit tests read the block back through a real menu.
#include <windows.h>
#include <oleacc.h>

#include <cstddef>
#include <type_traits>

// What an owner-drawn item's data points at: the screen readers' block, with nothing before it. The caption
// it names belongs to the caller and must outlive the menu item.
struct MenuItemData {
    explicit MenuItemData(wchar_t* caption) noexcept : block{static_cast<DWORD>(MSAA_MENU_SIG), 0, caption} {}

    void SetCaptionLength(DWORD units) noexcept { block.cchWText = units; }
    // The item data to hand to the menu (AppendMenuW's last argument of an MF_OWNERDRAW item): the block's
    // own address.
    const wchar_t* ItemData() const noexcept { return reinterpret_cast<const wchar_t*>(&block); }

    MSAAMENUINFO block;
};

// Any build: the data pointer is the block's address, and the block starts with the signature readers look for.
static_assert(std::is_standard_layout_v<MenuItemData> && offsetof(MenuItemData, block) == 0,
              "an owner-drawn item's data pointer must point at the screen readers' block itself");
static_assert(static_cast<DWORD>(MSAA_MENU_SIG) == 0xAA0DF00DU, "screen readers recognise the block by this value");

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(MSAAMENUINFO) == 12 && offsetof(MSAAMENUINFO, dwMSAASignature) == 0 &&
                  offsetof(MSAAMENUINFO, cchWText) == 4 && offsetof(MSAAMENUINFO, pszWText) == 8,
              "a 32-bit screen reader reads the signature, the length and the caption's address at 0, 4 and 8");
#endif
