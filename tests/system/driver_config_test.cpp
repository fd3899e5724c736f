// The program with a driver's configuration: identity completed from the spooler and the setup data,
// and the helper library that redirection needs.
#include <gtest/gtest.h>

#include "base/unique_handle.h"
#include "support/paths.h"
#include "support/printers.h"
#include "support/process.h"
#include "support/program_log.h"
#include "support/text.h"

using namespace testenv;

namespace {

// Each test starts with a reset log and a printer on port USB010, runs the real program with
// nothing but the printer name, and judges it by the values and lines logged under its process id.
class DriverConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnableLog();
        ResetLog();
        ASSERT_TRUE(AddTestPrinter(L"Bench Config", L"USB010"));
    }
    // Runs even when an ASSERT has cut the test short, so the printer does not leak into the next
    // test.
    void TearDown() override { DeleteTestPrinter(L"Bench Config"); }
};

}  // namespace

TEST_F(DriverConfig, PrinterNameAloneIsEnoughToRun)
{
    Process program;
    ASSERT_TRUE(program.Start(ProgramPath(), L"/P \"Bench Config\""));
    HWND frame = WaitForFrameWindow(program.Id(), 10000);
    ASSERT_NE(frame, nullptr);
    PostMessageW(frame, WM_CLOSE, 0, 0);
    // The log is read only after the process has ended.
    ASSERT_TRUE(program.Wait(10000).finished);
    std::string value;
    ASSERT_TRUE(FindLogValue(program.Id(), "cmdInfo.m_szDriverName", &value));
    // The command line gave no driver, port or model, so these three values must have been looked
    // up by the program.
    EXPECT_EQ(value, Narrow(TestDriverName()));
    ASSERT_TRUE(FindLogValue(program.Id(), "cmdInfo.m_szPortName", &value));
    EXPECT_EQ(value, "USB010");
    ASSERT_TRUE(FindLogValue(program.Id(), "cmdInfo.m_szModelID", &value));
    EXPECT_EQ(value, "1234");
}

TEST_F(DriverConfig, SetupDataHeldOpenForWritingByAnotherProcessStillAnswers)
{
    // A driver installer rewriting the setup data holds it open for writing and lets others read it.
    const std::wstring setupData = DriverDirectory() + L"\\QSBENCH.INF";
    // Sharing is for reading only, so while this handle lives, an open that asks for write access,
    // or that does not itself share writing, fails with a sharing violation.
    UniqueKernelHandle holder(CreateFileW(setupData.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    Process program;
    HWND frame = StartRunningInstance(program, L"/P \"Bench Config\"");
    ASSERT_NE(frame, nullptr);
    PostMessageW(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.Wait(10000).finished);
    std::string value;
    ASSERT_TRUE(FindLogValue(program.Id(), "cmdInfo.m_szModelID", &value));
    EXPECT_EQ(value, "1234");
}

TEST_F(DriverConfig, WithoutItsHelperLibraryTheProgramEndsBeforeAnyWindow)
{
    const std::wstring helper = DriverDirectory() + L"\\Q_DAUDF1.DLL";
    const std::wstring aside = helper + L".aside";
    // Replacing lets the move succeed over an .aside file left by an interrupted run.
    ASSERT_TRUE(MoveFileExW(helper.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING));
    const RunResult result = RunProgram(L"/P \"Bench Config\"");
    // Put back before the first assertion on the result: a failed ASSERT returns at once and would
    // leave later tests without the library.
    MoveFileExW(aside.c_str(), helper.c_str(), MOVEFILE_REPLACE_EXISTING);
    ASSERT_TRUE(result.finished);
    // Counts of 1, 0 and 1 together show an orderly end: initialisation was entered, the main
    // frame's start never was, and the closing log line was still written.
    EXPECT_EQ(CountLogLines(result.processId, "CTrayIconApp::InitInstance"), 1);
    EXPECT_EQ(CountLogLines(result.processId, "CMainFrame::StartUp"), 0);
    EXPECT_EQ(CountLogLines(result.processId, "***** LOG END ******"), 1);
}
