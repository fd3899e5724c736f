#pragma once
// How the popup's fixed items are laid out right to left.
#include <windows.h>

// The type bits that lay a string item of the popup out right to left: right-justified, and in right-to-left
// order where the system still sizes such an item. Some systems take the right-order bit for their own
// system-menu mark and lay the item out without its text, zero pixels high: there the bit is left out and
// the item keeps its height (a popup ignores right-justification anyway). Asked of the system once.
UINT RightToLeftItemType();

// Whether the system gives a right-order string item the size of its text: a hidden window's menu bar holds
// the same caption plain and right-ordered (its type set with SetMenuItemInfoW, as the popup's items get it),
// and their widths are compared. A popup's items have a size only while it is shown, and showing one at
// every start would flash a menu on the screen.
bool SystemSizesRightOrderItems();
