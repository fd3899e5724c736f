// Sizes of the structures the frame hands to Windows, which accepts or rejects each by its size member,
// pinned at compile time. The test bench may run a 64-bit build of these sources, so for the 32-bit
// layouts the i686 build's assertions here are the proof. Nothing in this file runs.
#include <windows.h>
#include <shellapi.h>

#include <cstddef>

#include "frame/main_frame.h"

#if defined(_WIN32) && !defined(_WIN64)
// The size members the program sets: Windows accepts or rejects the structure by them.
static_assert(kNotifyIconDataSize == 936 && offsetof(NOTIFYICONDATAW, guidItem) == 936,
              "the tray icon is registered with NOTIFYICONDATAW up to, not including, the item GUID");
static_assert(offsetof(NOTIFYICONDATAW, szTip) == 24 && sizeof(NOTIFYICONDATAW::szTip) == 256,
              "the tip is 128 characters at offset 24");
static_assert(sizeof(MENUITEMINFOW) == 48, "menu items are read and changed with the 48-byte MENUITEMINFOW");
static_assert(sizeof(STARTUPINFOW) == 68, "programs are started with the 68-byte STARTUPINFOW");
#endif
