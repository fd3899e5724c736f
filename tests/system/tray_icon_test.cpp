// Start-up as the user sees it: the icon in the notification area, its image, and the switches that
// withdraw it.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <optional>

#include "base/named_lock.h"
#include "config/printer_records.h"
#include "instances/instance_map.h"
#include "support/paths.h"
#include "support/popup_probe.h"
#include "support/printers.h"
#include "support/process.h"
#include "support/program_log.h"
#include "support/registry.h"

using namespace testenv;

namespace {

// The status marks of the kit's three tray images.
constexpr COLORREF kMarks[3] = {RGB(0, 170, 0), RGB(235, 190, 0), RGB(215, 0, 0)};
constexpr const wchar_t* kPrinter = L"Bench Icon";

int VisibleMarkNow()
{
    for (int i = 0; i < 3; ++i)
        if (CountScreenPixels(NotificationArea(), kMarks[i], 12) >= 6) return i;
    return -1;
}

// The mark shown once the taskbar has caught up with the expected one (or what it shows after 3 s).
int VisibleMark(int expected)
{
    int seen = VisibleMarkNow();
    for (int attempt = 0; attempt < 60 && seen != expected; ++attempt) {
        Sleep(50);
        seen = VisibleMarkNow();
    }
    return seen;
}

bool SetRecordValue(const wchar_t* name, DWORD value)
{
    wchar_t path[260] = {};
    if (FindPrinterRecord(kPrinter, 0, path, 260) != 0) return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
    const bool ok =
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

class TrayIcon : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnableLog();
        ResetLog();
        DeleteRegTree(kRecordsByPrinterKey);
        ASSERT_TRUE(AddTestPrinter(kPrinter, L"USB012"));
    }
    void TearDown() override
    {
        DeleteTestPrinter(kPrinter);
        DeleteRegTree(kRecordsByPrinterKey);
    }
};

}  // namespace

TEST_F(TrayIcon, ShowsTheSelectedImageAndFollowsReloadRequests)
{
    {
        // The first start creates the printer's record with the printer library's defaults (image 0).
        Process first;
        ASSERT_TRUE(first.Start(ProgramPath(), L"/P \"Bench Icon\""));
        HWND frame = WaitForFrameWindow(first.Id(), 10000);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(VisibleMark(0), 0);
        PostMessageW(frame, WM_CLOSE, 0, 0);
        ASSERT_TRUE(first.Wait(10000).finished);
    }
    EXPECT_EQ(VisibleMark(-1), -1);  // the icon went with its process

    ASSERT_TRUE(SetRecordValue(L"TrayIconSelected", 1));
    Process second;
    ASSERT_TRUE(second.Start(ProgramPath(), L"/P \"Bench Icon\""));
    HWND frame = WaitForFrameWindow(second.Id(), 10000);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(VisibleMark(1), 1);
    ASSERT_TRUE(SetRecordValue(L"TrayIconSelected", 2));
    PostMessageW(frame, WM_USER + 200, 0, 0);
    EXPECT_EQ(VisibleMark(2), 2);
    PostMessageW(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(second.Wait(10000).finished);
}

TEST_F(TrayIcon, DisabledIconIsWithdrawnForGood)
{
    ASSERT_TRUE(SetRunValue(kPrinter, L"x.exe /P \"Bench Icon\""));
    {
        Process first;
        ASSERT_TRUE(first.Start(ProgramPath(), L"/P \"Bench Icon\""));
        HWND frame = WaitForFrameWindow(first.Id(), 10000);
        ASSERT_NE(frame, nullptr);
        PostMessageW(frame, WM_CLOSE, 0, 0);
        ASSERT_TRUE(first.Wait(10000).finished);
    }
    ASSERT_TRUE(SetRecordValue(L"TrayIconEnable", 0));
    const RunResult result = RunProgram(L"/P \"Bench Icon\"");
    ASSERT_TRUE(result.finished);
    std::string value;
    ASSERT_TRUE(FindLogValue(result.processId, "MainFrame.StartUp() : Result", &value));
    EXPECT_EQ(value, "-1");
    EXPECT_FALSE(RunValueExists(kPrinter));
    EXPECT_EQ(VisibleMark(-1), -1);
}

TEST_F(TrayIcon, ComesBackWithItsImageWhenTheTaskbarIsCreatedAgain)
{
    Process program;
    HWND frame = StartRunningInstance(program, L"/P \"Bench Icon\"");
    ASSERT_NE(frame, nullptr);
    // A process started elevated hears the shell's announcement only through its message filter. Wine has no
    // such filter and delivers it anyway; its filter functions exist and report success.
    EXPECT_EQ(CountLogLines(program.Id(), "TaskbarCreated let through the message filter"), 1);
    ASSERT_TRUE(SetRecordValue(L"TrayIconSelected", 1));
    PostMessageW(frame, WM_USER + 200, 0, 0);
    ASSERT_EQ(VisibleMark(1), 1);

    // The shell forgets the icon, as a taskbar that was created anew would, and says so to every window.
    NOTIFYICONDATAW forget = {};
    forget.cbSize = NOTIFYICONDATAW_V2_SIZE;
    forget.hWnd = frame;
    forget.uID = 0;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &forget));
    ASSERT_EQ(VisibleMark(-1), -1);
    PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(WaitForLogLine(program.Id(), "CMainFrame::OnTaskbarCreated", 5000));
    EXPECT_EQ(VisibleMark(1), 1);  // the image it showed, not the one it started with

    PostMessageW(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.Wait(10000).finished);
    EXPECT_EQ(VisibleMark(-1), -1);
}

TEST_F(TrayIcon, IconTheShellTookDespiteRefusingIsChangedAndRemovedAsOurs)
{
    // A busy taskbar that times out on the add and takes the icon all the same: the shell refuses the program's
    // add while it holds an icon in the window's name. Here that icon is added at the start, while the program is
    // held at its duplicate check (the instance map's lock), and again when the taskbar is created anew.
    Process program;
    HWND frame = nullptr;
    NOTIFYICONDATAW squatter = {};
    squatter.cbSize = NOTIFYICONDATAW_V2_SIZE;
    squatter.uID = 0;
    squatter.uFlags = NIF_TIP;  // no image: nothing of the program's marks on the screen
    {
        std::optional<NamedLock> held;
        held.emplace(kInstanceMapLockName, 5000);
        ASSERT_TRUE(held->Owned());
        ASSERT_TRUE(program.Start(ProgramPath(), L"/P \"Bench Icon\""));
        frame = WaitForFrameWindow(program.Id(), 10000);
        ASSERT_NE(frame, nullptr);
        squatter.hWnd = frame;
        ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &squatter));
    }
    ASSERT_TRUE(WaitForLogLine(program.Id(), "MainFrame.StartUp() : Result : 1", 10000));
    EXPECT_EQ(CountLogLines(program.Id(), "Icon refused by the shell, but the shell holds it"), 1);
    EXPECT_EQ(VisibleMark(0), 0);  // the program's image and tip
    ASSERT_TRUE(SetRecordValue(L"TrayIconSelected", 1));
    PostMessageW(frame, WM_USER + 200, 0, 0);
    EXPECT_EQ(VisibleMark(1), 1);

    // The taskbar is created anew and holds an icon in the window's name again.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &squatter));
    ASSERT_EQ(VisibleMark(-1), -1);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &squatter));
    PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(WaitForLogLine(program.Id(), "CMainFrame::OnTaskbarCreated", 5000));
    EXPECT_EQ(VisibleMark(1), 1);  // the image it showed
    EXPECT_EQ(CountLogLines(program.Id(), "Icon refused by the shell, waiting for it"), 0);
    EXPECT_EQ(CountLogLines(program.Id(), "Icon offered to the shell again"), 0);

    PostMessageW(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.Wait(10000).finished);
    EXPECT_EQ(VisibleMark(-1), -1);
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &squatter));  // no dead icon left in the window's name
}

TEST_F(TrayIcon, ImageIsTakenAtTheSmallIconSizeOfTheScreen)
{
    // The kit's icons hold a 16- and a 24-pixel image; only the larger one has cream paper.
    constexpr COLORREF kSmallPaper = RGB(250, 250, 250);
    constexpr COLORREF kLargePaper = RGB(255, 236, 170);
    for (const DWORD dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi);
        const ScreenDpi screen(dpi);
        Process program;
        HWND frame = StartRunningInstance(program, L"/P \"Bench Icon\"");
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(VisibleMark(0), 0);
        const bool large = dpi == 144;
        EXPECT_EQ(CountScreenPixels(NotificationArea(), kLargePaper, 8) > 4, large);
        EXPECT_EQ(CountScreenPixels(NotificationArea(), kSmallPaper, 2) > 4, !large);
        PostMessageW(frame, WM_CLOSE, 0, 0);
        ASSERT_TRUE(program.Wait(10000).finished);
        ASSERT_EQ(VisibleMark(-1), -1);
    }
}
