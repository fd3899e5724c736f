// The icon's popup menu with the driver's extra items: which items, in which order, with which separators,
// and what the mouse and keys on the icon do. Items are learned from the program's log; separators, which
// the log does not show, from the screen (Wine cannot read a menu of another process).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/driver_menu_keys.h"
#include "config/printer_records.h"
#include "support/files.h"
#include "support/kit_calls.h"
#include "support/paths.h"
#include "support/popup_probe.h"
#include "support/printers.h"
#include "support/process.h"
#include "support/program_log.h"
#include "support/registry.h"

using namespace testenv;

namespace {

constexpr const wchar_t* kPrinter = L"Bench Popup Menu";
constexpr const wchar_t* kArguments = L"/P \"Bench Popup Menu\"";
constexpr const wchar_t* kDriver = L"QS Popup Menu";
constexpr const wchar_t* kInkOrderKey = L"Software\\KOLBA\\QS Popup Menu IO_URL";
constexpr POINT kClickAt = {120, 100};

// The driver's menu key, where the program looks for it.
std::wstring MenuKeyPath()
{
    wchar_t path[MAX_PATH];
    return FormatMenuKeyPath(path, MAX_PATH, kDriver) ? path : L"";
}

class PopupMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnableLog();
        ResetLog();
        DeleteRegTree(kRecordsByPrinterKey);
    }
    void TearDown() override
    {
        DeleteTestPrinter(kPrinter);
        DeleteRegTree(kRecordsByPrinterKey);
    }

    // Installs the driver with these values, adds the printer and starts an instance for it.
    HWND Start(Process& program, const std::wstring& library, const std::string& driverValues,
               const std::string& menuValues)
    {
        if (!InstallPopupDriver({kDriver, L"QSPOPMNU", library, driverValues, menuValues}) ||
            !AddTestPrinter(kPrinter, L"USB032", kDriver))
            return nullptr;
        return StartRunningInstance(program, kArguments);
    }
};

// The ids of the extra items the process appended, in order, from its log.
std::vector<int> AppendedIds(DWORD processId)
{
    std::vector<int> ids;
    for (const auto& line : LogTextsOf(processId))
        if (line.rfind("ID : ", 0) == 0) ids.push_back(std::atoi(line.c_str() + 5));
    return ids;
}

// Separator lines in one column between two rows of a shown menu: runs of pixels not in the menu's colour.
int SeparatorsBetween(const ScreenImage& image, int x, LONG top, LONG bottom)
{
    const COLORREF background = GetSysColor(COLOR_MENU);
    int runs = 0;
    bool inRun = false;
    for (LONG y = top; y < bottom; ++y) {
        const bool line = image.At(x, static_cast<int>(y)) != background;
        if (line && !inRun) ++runs;
        inRun = line;
    }
    return runs;
}

// Opens the popup, walks every item with the Down key, and gives the separators before each item after
// the first and, last, those after the last item. The menu is closed again.
std::vector<int> SeparatorLayout(HWND frame, DWORD processId, std::size_t items)
{
    MenuGuard guard(processId, frame);
    RightClickIcon(frame, kClickAt);
    HWND menu = WaitForMenuWindow(processId, 5000);
    if (menu == nullptr) return {-1};
    std::vector<RECT> rects;
    for (std::size_t i = 0; i < items; ++i) {
        RECT selected = {};
        if (!MoveSelection(menu, VK_DOWN, &selected)) return {-2};
        rects.push_back(selected);
    }
    const RECT area = WindowArea(menu);
    const ScreenImage image(area);
    const int x = static_cast<int>(rects.front().right) - 6;
    std::vector<int> layout;
    for (std::size_t i = 1; i < rects.size(); ++i)
        layout.push_back(SeparatorsBetween(image, x, rects[i - 1].bottom, rects[i].top));
    layout.push_back(SeparatorsBetween(image, x, rects.back().bottom, area.bottom - 3));  // inside the border
    return layout;
}

struct LayoutCase {
    const char* name;
    const wchar_t* library;
    std::string driverValues;
    std::string menuValues;
    std::vector<int> shown;   // ids appended, in order
    std::vector<int> layout;  // separators before each item from 901 on, then after the last item
};

std::string Items(std::initializer_list<const char*> ids)
{
    std::string lines;
    for (const char* id : ids) {
        std::string command = "C:\\Kit\\item";
        command.append(id).append(".exe");
        lines += MenuValue(id, command);
    }
    return lines;
}

}  // namespace

TEST_F(PopupMenu, ExtraItemsAndSeparatorsFollowTheDriversList)
{
    const std::string inkOrderItem = MenuValue("921", "C:\\Prog\\ORDER.exe /menu");
    const LayoutCase cases[] = {
        {"no extra items", kPopupLibrary, "", "", {}, {0, 1}},
        {"1", kPopupLibrary, "", MenuValue("Separators", "1") + Items({"920", "921"}), {920, 921}, {0, 2, 0, 0}},
        {"2,4",
         kPopupLibrary,
         "",
         MenuValue("Separators", "2,4") + Items({"920", "925", "930", "931"}),
         {920, 925, 930, 931},
         {0, 1, 1, 0, 1, 0}},
        {"3,2",
         kPopupLibrary,
         "",
         MenuValue("Separators", "3,2") + Items({"920", "925", "930", "931"}),
         {920, 925, 930, 931},
         {0, 1, 0, 1, 0, 0}},
        {"x,2",
         kPopupLibrary,
         "",
         MenuValue("Separators", "x,2") + Items({"920", "925", "930", "931"}),
         {920, 925, 930, 931},
         {0, 1, 0, 0, 0, 0}},
        // The hidden ink-ordering item and an item without a caption are not counted.
        {"2 with hidden items",
         L"Q_SRESENU.DLL",
         DriverValue("DepExe", "C:\\Prog\\Order.exe"),
         MenuValue("Separators", "2") + Items({"920", "925"}) + inkOrderItem + Items({"930"}),
         {920, 930},
         {0, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLog();
        Process program;
        HWND frame = Start(program, c.library, c.driverValues, c.menuValues);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(AppendedIds(program.Id()), c.shown);
        EXPECT_EQ(SeparatorLayout(frame, program.Id(), 2 + c.shown.size()), c.layout);
        PostMessageW(frame, WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.Wait(10000).finished);
    }
}

TEST_F(PopupMenu, InkOrderingItemIsHiddenUntilEnabled)
{
    struct InkCase {
        const char* name;
        std::string depExe;
        std::string menuValues;
        bool enabled;             // the "IO_URL" key exists
        const wchar_t* registry;  // the menu key in the registry holds this as item 922's command
        std::vector<int> shown;
    };
    const std::string candidate = "c:\\prog\\ORDER.exe /Menu";
    const std::string plain = Items({"920"});
    const InkCase cases[] = {
        {"disabled",
         "C:\\Prog\\Order.exe",
         plain + MenuValue("921", candidate) + Items({"922"}),
         false,
         nullptr,
         {920, 922}},
        {"enabled",
         "C:\\Prog\\Order.exe",
         plain + MenuValue("921", candidate) + Items({"922"}),
         true,
         nullptr,
         {920, 921, 922}},
        {"two candidates",
         "C:\\Prog\\Order.exe",
         plain + MenuValue("921", candidate) + MenuValue("922", candidate),
         false,
         nullptr,
         {920, 922}},
        {"name without folder",
         "Order.exe",
         plain + MenuValue("921", candidate) + Items({"922"}),
         false,
         nullptr,
         {920, 921, 922}},
        {"registry first",
         "C:\\Prog\\Order.exe",
         plain + MenuValue("921", candidate) + Items({"922"}),
         false,
         L"x:\\order.exe menu",
         {920, 921}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLog();
        // Written as the driver package's installer writes them: on a 64-bit system, in the system's own view.
        const ScratchKey inkOrder(HKEY_LOCAL_MACHINE, kInkOrderKey, kInstallerView);
        const ScratchKey menu(HKEY_LOCAL_MACHINE, MenuKeyPath(), kInstallerView);
        if (c.enabled) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInkOrderKey, 0, nullptr, 0, KEY_ALL_ACCESS | kInstallerView,
                                      nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            RegCloseKey(key);
        }
        if (c.registry != nullptr) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, menu.Path().c_str(), 0, nullptr, 0,
                                      KEY_ALL_ACCESS | kInstallerView, nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            RegSetValueExW(key, L"922", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.registry),
                           static_cast<DWORD>((wcslen(c.registry) + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
        Process program;
        HWND frame = Start(program, kPopupLibrary, DriverValue("DepExe", c.depExe), c.menuValues);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(AppendedIds(program.Id()), c.shown);
        PostMessageW(frame, WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.Wait(10000).finished);
    }
}

TEST_F(PopupMenu, MouseAndKeysCloseTheInstanceWithoutAMenu)
{
    struct CloseCase {
        const char* name;
        bool heldKeys;
        bool printerDeleted;
        LPARAM mouse;
        const char* line;
    };
    const CloseCase cases[] = {
        {"Ctrl+Shift+Space", true, false, WM_RBUTTONDOWN, "Post WM_CLOSE(3)"},
        {"right button, printer deleted", false, true, WM_RBUTTONDOWN, "Post WM_CLOSE(2)"},
        {"double-click, printer deleted", false, true, WM_LBUTTONDBLCLK, "Post WM_CLOSE(1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLog();
        Process program;
        HWND frame = Start(program, kPopupLibrary, "", Items({"920"}));
        ASSERT_NE(frame, nullptr);
        MenuGuard guard(program.Id(), frame);
        // Right after a monitoring check, so the next one (which also closes for a deleted printer) is 3 s away.
        ASSERT_TRUE(WaitForLogLine(program.Id(), "CMainFrame::OnTimer : Mask check", 5000));
        if (c.printerDeleted) DeleteTestPrinter(kPrinter);
        {
            HeldKeys keys = c.heldKeys ? HeldKeys({VK_CONTROL, VK_SHIFT, VK_SPACE}) : HeldKeys({});
            PostMessageW(frame, WM_USER + 100, 0, c.mouse);
            ASSERT_TRUE(WaitForLogLine(program.Id(), c.line, 3000));
        }
        EXPECT_TRUE(program.Wait(10000).finished);
        EXPECT_EQ(CountLogLines(program.Id(), "CMainFrame::OnTimer : Mask check"), 1);
        EXPECT_EQ(CountLogLines(program.Id(), "CMainFrame::StartORVExe"), 0);
        EXPECT_EQ(CountLogLines(program.Id(), "CMainFrame::OnDrawItem ExMenuDrawn"), 0);
    }
}

TEST_F(PopupMenu, DoubleClickOpensTheStatusWindow)
{
    // The suite's main program records its start and ends instead of opening a window.
    const RecordedKitCalls calls(L"qs_popup_calls.txt");
    Process program;
    HWND frame = Start(program, kPopupLibrary, "", Items({"920"}));
    ASSERT_NE(frame, nullptr);
    PostMessageW(frame, WM_USER + 100, 0, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitForLogLine(program.Id(), "CMainFrame::StartORVExe", 5000));
    // Its record of the start, and its end: the program file in the driver folder is free again then.
    EXPECT_TRUE(
        PollUntil(15000, [&calls] { return ReadBytes(calls.Path()).find("Q_S20RN1.EXE\t") != std::string::npos; }));
    EXPECT_TRUE(PollUntil(15000, [] { return !ProcessRunning(L"Q_S20RN1.EXE"); }));
    EXPECT_EQ(FindMenuWindow(program.Id()), nullptr);
    PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Wait(10000).finished);
}

TEST_F(PopupMenu, ClickElsewhereClosesTheMenuAndTheNextClickOpensItAgain)
{
    Process program;
    HWND frame = Start(program, kPopupLibrary, "", Items({"920"}));
    ASSERT_NE(frame, nullptr);
    MenuGuard guard(program.Id(), frame);
    RightClickIcon(frame, kClickAt);
    ASSERT_NE(WaitForMenuWindow(program.Id(), 5000), nullptr);

    // A left click on the desktop, far from the menu. Like a key, a click that comes while the menu's loop is
    // still starting can go unanswered under Wine, so it is clicked again after a while. Wine's display driver
    // may also hand the foreground back to the desktop just after the program took it, when a window of the
    // previous test's processes went away late; a click then reaches the desktop, not the menu, as it would
    // on Windows for a menu whose owner is not in front, so the test opens the menu again as a user would.
    bool closed = false;
    for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
        if (!ForegroundIsOf(program.Id())) {
            if (HWND stale = FindMenuWindow(program.Id())) PostMenuKey(stale, VK_ESCAPE);
            ASSERT_TRUE(WaitForNoMenuWindow(program.Id(), 3000));
            RightClickIcon(frame, kClickAt);
            ASSERT_NE(WaitForMenuWindow(program.Id(), 5000), nullptr);
        }
        SetCursorPos(600, 400);
        INPUT click[2] = {};
        click[0].type = click[1].type = INPUT_MOUSE;
        click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, click, sizeof(INPUT));
        closed = WaitForNoMenuWindow(program.Id(), 2000);
    }
    EXPECT_TRUE(closed);

    RightClickIcon(frame, kClickAt);
    HWND menu = WaitForMenuWindow(program.Id(), 5000);
    ASSERT_NE(menu, nullptr);
    PostMenuKey(menu, VK_ESCAPE);
    EXPECT_TRUE(WaitForNoMenuWindow(program.Id(), 3000));
    PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Wait(10000).finished);
}

TEST_F(PopupMenu, OversizedSettingsHaveDefinedOutcomes)
{
    std::string allItems;
    for (int id = 920; id <= 998; ++id) allItems += MenuValue(std::to_string(id), "C:\\Kit\\item.exe");
    std::string longList = "1";
    while (longList.size() < 260) longList.append(",").append(std::to_string(longList.size()));

    {
        SCOPED_TRACE("a list of separators of 260 characters and more");
        ResetLog();
        Process program;
        HWND frame = Start(program, kPopupLibrary, "", MenuValue("Separators", longList) + allItems);
        ASSERT_NE(frame, nullptr);
        std::string value;
        ASSERT_TRUE(FindLogValue(program.Id(), "CMainFrame::AddExMenu : csSeparators", &value));
        EXPECT_EQ(value, longList);
        EXPECT_EQ(CountLogLines(program.Id(), "CMainFrame::AddExMenu  bIsDriverUpdate = TRUE"), 0);
        EXPECT_TRUE(AppendedIds(program.Id()).empty());
        EXPECT_EQ(SeparatorLayout(frame, program.Id(), 2), (std::vector<int>{0, 1}));  // the lone separator
        PostMessageW(frame, WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.Wait(10000).finished);
    }
    {
        SCOPED_TRACE("all 79 items, one caption of 300 characters");
        ResetLog();
        Process program;
        HWND frame = Start(program, kPopupLibrary, "", allItems);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(AppendedIds(program.Id()).size(), 79u);
        EXPECT_EQ(CountLogLines(program.Id(), "AppendMenu : 1"), 79);
        const std::string cut = std::string("Item 998 ").append(250, 'w');  // 259 characters of the 300
        EXPECT_EQ(CountLogLines(program.Id(), "MenuName : " + cut), 1);
        {
            MenuGuard guard(program.Id(), frame);
            RightClickIcon(frame, kClickAt);
            HWND menu = WaitForMenuWindow(program.Id(), 5000);
            ASSERT_NE(menu, nullptr);
            EXPECT_TRUE(WaitForLogLine(program.Id(), "CMainFrame::OnDrawItem ExMenuDrawn", 5000));
            PostMenuKey(menu, VK_ESCAPE);
            EXPECT_TRUE(WaitForNoMenuWindow(program.Id(), 3000));
        }
        EXPECT_TRUE(program.Running());
        PostMessageW(frame, WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.Wait(10000).finished);
    }
}
