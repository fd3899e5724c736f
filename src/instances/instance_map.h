#pragma once
// The named shared-memory table through which the tray processes of all printers find one another.
// Each printer has one record with a window slot per application selector; this program uses selector 3.
#include <windows.h>

#include <cstdint>

#include "base/named_lock.h"
#include "base/unique_handle.h"
#include "instances/instance_table.h"

inline constexpr int kTraySelector = 3;
// The class of every tray process's window: a slot is live only while it names a window of this class.
inline constexpr const wchar_t* kTrayWindowClass = L"TrayIconWClass";
inline constexpr DWORD kSlotPlaceholder = instance_table::kPlaceholder;

// 1 when the printer's driver names a map of its own (setup-data value "MapFileName") and it fits.
int GetDriverMapFileName(const wchar_t* printer, wchar_t* mapName, int capacity);
// Fills a 260-character buffer with the driver's map name or the default; its length, 0 on failure.
int GetMapFileName(const wchar_t* key, wchar_t* mapName);
// Whether a map's name is the answer about the printer's driver.
enum class MapNameOrigin {
    Answered,    // the driver's setup data names it; or the default, as the driver names none or there is no
                 // such printer
    Unanswered,  // the default, because the spooler or the driver's setup data could not be asked now
};
// GetMapFileName, telling also where the name came from.
int GetMapFileName(const wchar_t* key, wchar_t* mapName, MapNameOrigin* origin);
// Creates or opens the named map; a new one gets its end marker. Null on failure.
HANDLE CreateMapFile(const wchar_t* mapName);

// 0 the slot was taken for `value`, 1 a live window (otherWindow) or a selector without slot holds the
// printer, 2 failure. Never closes the handle given.
int CheckMapPrinter(HANDLE mapFile, const wchar_t* key, int selector, DWORD value, HWND* otherWindow);
// Opens or creates the map for the printer and checks it; the handle (or null) goes to *mapFile.
int MultiExecuteCheck(const wchar_t* printer, const wchar_t* port, int selector, DWORD value, HWND* otherWindow,
                      HANDLE* mapFile);
// The same with the map's name already known (it takes a query of the driver's setup data).
int MultiExecuteCheckIn(const wchar_t* mapName, const wchar_t* printer, const wchar_t* port, int selector, DWORD value,
                        HWND* otherWindow, HANDLE* mapFile);
// Stores the window in the printer's record: 0 stored, -2 not found, 1 table without end, -1 no map.
int SethWindow(const wchar_t* printer, const wchar_t* port, HWND window, int selector);
// With mapFile given, the window goes through that mapping (the one the check used); else the map is opened
// by its name.
int SethWindowSub(const wchar_t* printer, const wchar_t* port, HWND window, int selector, const wchar_t* mapName,
                  HANDLE mapFile = nullptr);
// Releases the selector's slot of the printer's record when it holds owner's window or the placeholder (never
// another instance's), and frees the record when no other slot is held.
void ClearMapPrinter(HANDLE mapFile, const wchar_t* printer, const wchar_t* port, int selector, HWND owner);

// How a slot holds a window: its 32-bit value, the same for 32-bit and 64-bit programs.
std::uint32_t WindowToSlot(HWND window);
HWND SlotToWindow(std::uint32_t slot);

// The system's answers to the table: keys compare without regard to case for the user's locale.
bool MapKeysEqual(const wchar_t* a, const wchar_t* b);
// A window counts as live only while it exists and, in this program's slot, is a tray frame window: handles
// are recycled, and a newcomer must never end or hand over to some other program's window.
bool MapWindowIsLive(std::uint32_t slot, int selector);

// Keeps the tray processes from changing the table at the same moment: the layout has no lock of its own.
// The wait covers a logon burst of many starts; when it runs out, the log says so and the work goes on.
class InstanceMapLock {
public:
    InstanceMapLock();
    InstanceMapLock(const InstanceMapLock&) = delete;
    InstanceMapLock& operator=(const InstanceMapLock&) = delete;

private:
    NamedLock m_lock;
};

// The name of the mutex behind InstanceMapLock, for programs that must take part in it.
inline constexpr const wchar_t* kInstanceMapLockName = L"Q_S40IC_InstanceMapLock";
