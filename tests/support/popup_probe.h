#pragma once
// Helpers for tests of the icon's popup menu: drivers whose setup data defines extra items, the shown menu
// of another process (found, driven by keys and always ended), keys held through SendInput, and pixels
// read from the screen.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace testenv {

// The pictures of the popup test libraries (tests/data/make_popup_resources.py): item 930 is 24 x 16, item
// 931 16 x 16, both solid.
inline constexpr COLORREF kWidePictureColour = RGB(0, 200, 100);
inline constexpr COLORREF kSquarePictureColour = RGB(200, 0, 150);
// The popup test libraries: every extra item has the caption "Item <id>" (998 one of 300 characters);
// item 901 of the right-to-left one is Arabic.
inline constexpr const wchar_t* kPopupLibrary = L"QSPOPLTR.DLL";
inline constexpr const wchar_t* kPopupLibraryRtl = L"QSPOPRTL.DLL";

// A test driver with a menu: its model data file names the resource library (which also gives the
// pictures and tray images), its setup data the driver's and the menu's values.
struct PopupDriver {
    std::wstring name;
    std::wstring fileBase;
    std::wstring resourceLibrary;  // one of the above, or a kit library such as Q_SRESENU.DLL
    std::string driverValues;      // setup-data lines for the driver key; see DriverValue
    std::string menuValues;        // setup-data lines for the menu key; see MenuValue
};
// One setup-data line: a value under the driver key or its "Menu" key. A value that begins with
// DRIVERDIR is written as it stands (a path in the driver folder), any other is quoted.
std::string DriverValue(const std::string& name, const std::string& value);
std::string MenuValue(const std::string& name, const std::string& value);
bool InstallPopupDriver(const PopupDriver& driver);

// True while a process with this executable file name runs.
bool ProcessRunning(const wchar_t* exeName);

// The shown popup menu window ("#32768") of a process; null when none is visible.
HWND FindMenuWindow(DWORD processId);
HWND WaitForMenuWindow(DWORD processId, DWORD timeoutMs);
bool WaitForNoMenuWindow(DWORD processId, DWORD timeoutMs);
// True when the foreground window belongs to the process.
bool ForegroundIsOf(DWORD processId);

// Puts the cursor at `at` and sends the icon's right-button message to the frame, as a click would.
void RightClickIcon(HWND frame, POINT at);
// A key pressed in a shown menu of another process.
void PostMenuKey(HWND menu, WPARAM key);

// Ends a menu the process still shows when it goes out of scope: a test never leaves a menu waiting.
class MenuGuard {
public:
    MenuGuard(DWORD processId, HWND frame) : m_processId(processId), m_frame(frame) {}
    ~MenuGuard();
    MenuGuard(const MenuGuard&) = delete;
    MenuGuard& operator=(const MenuGuard&) = delete;

private:
    DWORD m_processId;
    HWND m_frame;
};

// Keys held down (SendInput, seen by GetAsyncKeyState in every process of the desktop) until destruction.
class HeldKeys {
public:
    explicit HeldKeys(std::initializer_list<WORD> keys);
    ~HeldKeys();
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    std::vector<WORD> m_keys;
};

// The pixels of a screen area, captured once. Coordinates are the screen's; rectangles exclude their right
// and bottom edges.
class ScreenImage {
public:
    explicit ScreenImage(const RECT& area);
    const RECT& Area() const { return m_area; }
    COLORREF At(int x, int y) const;  // CLR_INVALID outside the area
    int Count(const RECT& within, COLORREF colour) const;
    // The smallest rectangle holding every pixel of the colour within `within`; empty when there is none.
    RECT BoundsOf(const RECT& within, COLORREF colour) const;
    // The same for every pixel that is neither of the two colours.
    RECT BoundsOfOthers(const RECT& within, COLORREF first, COLORREF second) const;
    // Writes the image as a 24-bit bitmap file; false when it could not be written.
    bool Save(const std::wstring& path) const;

private:
    RECT m_area;
    std::vector<COLORREF> m_pixels;
};

// The DPI that programs started from now on see (Wine reads the current user's "LogPixels" at each
// process start); the previous setting comes back on destruction.
class ScreenDpi {
public:
    explicit ScreenDpi(DWORD dpi);
    ~ScreenDpi();
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;

private:
    DWORD m_previous = 0;
    bool m_hadValue = false;
};

// The header of a top-down 32-bit bitmap, as screen captures and test canvases use.
BITMAPINFO TopDownBitmapInfo(int width, int height);

RECT WindowArea(HWND window);
// Pixels of the screen (the virtual desktop all test processes share) within area whose colour is within
// tolerance of color in each channel.
int CountScreenPixels(const RECT& area, COLORREF color, int tolerance);
// The notification area of the virtual desktop's taskbar: the bottom right of the screen, whatever its size
// (the tests' screen is 1024 x 768, the benchmark's wider).
RECT NotificationArea();
bool IsEmptyArea(const RECT& rect);

// The selected item of a shown menu: the bounds of the highlight colour in its window.
RECT SelectedItem(HWND menu);
// Presses the key (VK_DOWN or VK_UP) until the selection has moved, and gives the new selection; false when
// it did not move within the time limit. A key can go unanswered (Wine skips the fixed items of a
// right-to-left menu), so it is pressed again after a while.
bool MoveSelection(HWND menu, WPARAM key, RECT* selected);

}  // namespace testenv
