// Sizes that Windows checks or that files and shared memory of other programs fix, pinned at compile time.
// The test bench may run a 64-bit build of these sources, so for the 32-bit layouts the i686 build's
// assertions here are the proof. Nothing in this file runs.
#include <windows.h>
#include <shellapi.h>

#include <cstddef>

#include "frame/main_frame.h"
#include "instances/instance_table.h"

// The instance map and the parameter files are shared with programs of either bitness: UTF-16 units and
// records of fixed byte offsets, whatever the build.
static_assert(sizeof(wchar_t) == 2, "texts in parameter files and the instance map are UTF-16 units");
static_assert(instance_table::kRecordSize == 1054 && instance_table::kRecordCount == 500 &&
                  instance_table::kTableSize == 527000,
              "the instance map is 500 records of 1,054 bytes");
static_assert(instance_table::kKeyUnits * sizeof(wchar_t) == instance_table::kReservedOffset &&
                  instance_table::kReservedOffset + 2 == instance_table::kSlot12Offset &&
                  instance_table::kSlot12Offset + 4 == instance_table::kSlot0Offset &&
                  instance_table::kSlot0Offset + 4 == instance_table::kSlot3Offset &&
                  instance_table::kSlot3Offset + 4 == instance_table::kRecordSize,
              "an instance-map record is the key, the reserved unit and three 32-bit slots, packed");

#if defined(_WIN32) && !defined(_WIN64)
// The size members the program sets: Windows accepts or rejects the structure by them.
static_assert(kNotifyIconDataSize == 936 && offsetof(NOTIFYICONDATAW, guidItem) == 936,
              "the tray icon is registered with NOTIFYICONDATAW up to, not including, the item GUID");
static_assert(offsetof(NOTIFYICONDATAW, szTip) == 24 && sizeof(NOTIFYICONDATAW::szTip) == 256,
              "the tip is 128 characters at offset 24");
static_assert(sizeof(MENUITEMINFOW) == 48, "menu items are read and changed with the 48-byte MENUITEMINFOW");
static_assert(sizeof(STARTUPINFOW) == 68, "programs are started with the 68-byte STARTUPINFOW");
static_assert(sizeof(OSVERSIONINFOW) == 276 && sizeof(OSVERSIONINFOA) == 148,
              "the version is asked with OSVERSIONINFOW and OSVERSIONINFOA");
static_assert(sizeof(HWND) == 4 && sizeof(HKEY) == 4 && sizeof(void*) == 4, "a 32-bit program");
#endif
