#include "support/popup_probe.h"

#include <tlhelp32.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>

#include "base/unique_handle.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/printers.h"
#include "support/process.h"
#include "support/text.h"

namespace testenv {

namespace {

// How long one key press may take to move a menu's selection before it counts as unanswered.
constexpr DWORD kKeyAnswerMs = 1500;

std::string ModelData(const std::wstring& resourceLibrary)
{
    return "[1234]\r\nTrayIconSelected=0\r\nTrayIconEnable=1\r\nTrayIconEndTime=0\r\nPrnDll=Q_SPRN.DLL\r\n"
           "[Language]\r\nENU=9,1\r\n[ENU]\r\nResDll=" +
           Narrow(resourceLibrary) + "\r\n";
}

std::string SetupLine(const char* pathId, const std::string& name, const std::string& value)
{
    const bool path = value.rfind("DRIVERDIR", 0) == 0;
    return std::string("REGENTER=") + pathId + ",\"" + name + "\"," + (path ? value : "\"" + value + "\"") + "\r\n";
}

struct MenuSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK MatchMenuWindow(HWND hwnd, LPARAM param)
{
    auto* search = reinterpret_cast<MenuSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    if (pid == search->processId && lstrcmpW(cls, L"#32768") == 0 && IsWindowVisible(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

template <typename Accept>
RECT BoundsWhere(const ScreenImage& image, const RECT& within, Accept accept)
{
    RECT bounds = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x) {
            const COLORREF c = image.At(x, y);
            if (c == CLR_INVALID || !accept(c)) continue;
            bounds.left = std::min<LONG>(bounds.left, x);
            bounds.top = std::min<LONG>(bounds.top, y);
            bounds.right = std::max<LONG>(bounds.right, x + 1);
            bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
        }
    return bounds.left == LONG_MAX ? RECT{} : bounds;
}

}  // namespace

std::string DriverValue(const std::string& name, const std::string& value)
{
    return SetupLine("1", name, value);
}

std::string MenuValue(const std::string& name, const std::string& value)
{
    return SetupLine("2", name, value);
}

bool InstallPopupDriver(const PopupDriver& driver)
{
    const std::string base = Narrow(driver.fileBase);
    std::string setup =
        "REGPATH=2,\"HKEY_LOCAL_MACHINE\\Software\\KOLBA\\ORVA\\Driver\\" + Narrow(driver.name) + "\\Menu\"\r\n";
    setup += DriverValue("InstallPath", "DRIVERDIR");
    setup += DriverValue("Profile", "DRIVERDIR+\"\\" + base + ".INI\"");
    setup += driver.driverValues + driver.menuValues;
    if (!InstallTestDriver({driver.name, driver.fileBase, L"1234", L"", setup})) return false;
    const std::wstring dir = DriverDirectory();
    for (const wchar_t* library : {kPopupLibrary, kPopupLibraryRtl}) {
        const std::wstring from = ToWindowsPath(QS_TEST_DATA_DIR "/") + library;
        if (!CopyFileW(from.c_str(), (dir + L"\\" + library).c_str(), FALSE)) return false;
    }
    return WriteBytes(dir + L"\\" + driver.fileBase + L".INI", ModelData(driver.resourceLibrary));
}

bool ProcessRunning(const wchar_t* exeName)
{
    const UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        if (lstrcmpiW(entry.szExeFile, exeName) == 0) return true;
    return false;
}

HWND FindMenuWindow(DWORD processId)
{
    MenuSearch search{processId, nullptr};
    EnumWindows(MatchMenuWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForMenuWindow(DWORD processId, DWORD timeoutMs)
{
    return PollUntil(timeoutMs, [processId] { return FindMenuWindow(processId); });
}

bool WaitForNoMenuWindow(DWORD processId, DWORD timeoutMs)
{
    return PollUntil(timeoutMs, [processId] { return FindMenuWindow(processId) == nullptr; });
}

bool ForegroundIsOf(DWORD processId)
{
    DWORD owner = 0;
    HWND foreground = GetForegroundWindow();
    return foreground != nullptr && GetWindowThreadProcessId(foreground, &owner) != 0 && owner == processId;
}

void RightClickIcon(HWND frame, POINT at)
{
    SetCursorPos(at.x, at.y);
    PostMessageW(frame, WM_USER + 100, 0, WM_RBUTTONDOWN);
}

void PostMenuKey(HWND menu, WPARAM key)
{
    PostMessageW(menu, WM_KEYDOWN, key, 0);
    PostMessageW(menu, WM_KEYUP, key, 0);
}

MenuGuard::~MenuGuard()
{
    if (HWND menu = FindMenuWindow(m_processId)) {
        PostMenuKey(menu, VK_ESCAPE);
        if (!WaitForNoMenuWindow(m_processId, 3000)) PostMessageW(m_frame, WM_CANCELMODE, 0, 0);
        WaitForNoMenuWindow(m_processId, 3000);
    }
}

HeldKeys::HeldKeys(std::initializer_list<WORD> keys) : m_keys(keys)
{
    for (WORD key : m_keys) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        SendInput(1, &input, sizeof input);
    }
}

HeldKeys::~HeldKeys()
{
    for (auto key = m_keys.rbegin(); key != m_keys.rend(); ++key) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = *key;
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(1, &input, sizeof input);
    }
}

ScreenImage::ScreenImage(const RECT& area) : m_area(area)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0) {
        m_area = RECT{};
        return;
    }
    HDC screen = GetDC(nullptr);
    const UniqueDc memory(CreateCompatibleDC(screen));
    const UniqueGdiObject bitmap(CreateCompatibleBitmap(screen, width, height));
    const HGDIOBJ old = SelectObject(memory.get(), bitmap.get());
    BitBlt(memory.get(), 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    SelectObject(memory.get(), old);
    BITMAPINFO info = TopDownBitmapInfo(width, height);
    std::vector<DWORD> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    GetDIBits(memory.get(), static_cast<HBITMAP>(bitmap.get()), 0, static_cast<UINT>(height), pixels.data(), &info,
              DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    m_pixels.reserve(pixels.size());
    for (DWORD p : pixels) m_pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
}

bool ScreenImage::Save(const std::wstring& path) const
{
    const int width = m_area.right - m_area.left;
    const int height = m_area.bottom - m_area.top;
    if (width <= 0 || height <= 0) return false;
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;  // bottom-up, as every viewer reads it
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    std::string data(stride * static_cast<std::size_t>(height), '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = m_pixels[static_cast<std::size_t>(y) * width + x];
            char* pixel = &data[static_cast<std::size_t>(height - 1 - y) * stride + static_cast<std::size_t>(x) * 3];
            pixel[0] = static_cast<char>(GetBValue(c));
            pixel[1] = static_cast<char>(GetGValue(c));
            pixel[2] = static_cast<char>(GetRValue(c));
        }
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + data.size());
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
    bytes += data;
    return WriteBytes(path, bytes);
}

namespace {
constexpr const wchar_t* kDesktopKey = L"Control Panel\\Desktop";
}  // namespace

ScreenDpi::ScreenDpi(DWORD dpi)
{
    UniqueRegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS)
        return;
    DWORD size = sizeof m_previous;
    m_hadValue = RegQueryValueExW(key.get(), L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&m_previous),
                                  &size) == ERROR_SUCCESS;
    RegSetValueExW(key.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
}

ScreenDpi::~ScreenDpi()
{
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_WRITE, key.put()) != ERROR_SUCCESS) return;
    if (m_hadValue)
        RegSetValueExW(key.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_previous),
                       sizeof m_previous);
    else
        RegDeleteValueW(key.get(), L"LogPixels");
}

COLORREF ScreenImage::At(int x, int y) const
{
    if (x < m_area.left || x >= m_area.right || y < m_area.top || y >= m_area.bottom) return CLR_INVALID;
    const auto width = static_cast<std::size_t>(m_area.right - m_area.left);
    return m_pixels[static_cast<std::size_t>(y - m_area.top) * width + static_cast<std::size_t>(x - m_area.left)];
}

int ScreenImage::Count(const RECT& within, COLORREF colour) const
{
    int count = 0;
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x)
            if (At(x, y) == colour) ++count;
    return count;
}

RECT ScreenImage::BoundsOf(const RECT& within, COLORREF colour) const
{
    return BoundsWhere(*this, within, [colour](COLORREF c) { return c == colour; });
}

RECT ScreenImage::BoundsOfOthers(const RECT& within, COLORREF first, COLORREF second) const
{
    return BoundsWhere(*this, within, [first, second](COLORREF c) { return c != first && c != second; });
}

BITMAPINFO TopDownBitmapInfo(int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

RECT WindowArea(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

bool IsEmptyArea(const RECT& rect)
{
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

RECT SelectedItem(HWND menu)
{
    const RECT area = WindowArea(menu);
    return ScreenImage(area).BoundsOf(area, GetSysColor(COLOR_HIGHLIGHT));
}

bool MoveSelection(HWND menu, WPARAM key, RECT* selected)
{
    const RECT before = SelectedItem(menu);
    for (int attempt = 0; attempt < 4; ++attempt) {
        PostMenuKey(menu, key);
        const ULONGLONG deadline = GetTickCount64() + kKeyAnswerMs;
        while (GetTickCount64() < deadline) {
            Sleep(50);
            const RECT now = SelectedItem(menu);
            if (!IsEmptyArea(now) && !EqualRect(&now, &before)) {
                Sleep(50);  // once more after a moment: the item may still be painting
                *selected = SelectedItem(menu);
                return true;
            }
        }
    }
    return false;
}

int CountScreenPixels(const RECT& area, COLORREF color, int tolerance)
{
    const ScreenImage image(area);
    const auto within = [tolerance](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF p = image.At(x, y);
            if (p != CLR_INVALID && within(GetRValue(p), GetRValue(color)) && within(GetGValue(p), GetGValue(color)) &&
                within(GetBValue(p), GetBValue(color)))
                ++count;
        }
    return count;
}

RECT NotificationArea()
{
    // The desktop's size is the screen's in a virtual desktop.
    const LONG right = GetSystemMetrics(SM_CXSCREEN);
    const LONG bottom = GetSystemMetrics(SM_CYSCREEN);
    return RECT{right - 200, bottom - 30, right, bottom};
}

}  // namespace testenv
