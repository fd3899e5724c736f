// The printer-removal watch: a running instance whose printer is deleted, or whose monitoring is switched
// off, ends; for a deleted printer its start-up traces and record go, and the ink-ordering library hears of it.
#include <gtest/gtest.h>

#include "config/printer_records.h"
#include "support/files.h"
#include "support/kit_calls.h"
#include "support/paths.h"
#include "support/printers.h"
#include "support/process.h"
#include "support/program_log.h"
#include "support/registry.h"

using namespace testenv;

namespace {

constexpr const wchar_t* kPrinter = L"Bench Watched";

class PrinterWatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnableLog();
        ResetLog();
        DeleteRegTree(kRecordsByPrinterKey);
        ASSERT_TRUE(AddTestPrinter(kPrinter, L"USB013"));
        m_paramFile = WriteParamFile(L"Q_Swatch.tmp", L"/P \"Bench Watched\" /EF \"HKCU\"");
        ASSERT_TRUE(SetRunValue(kPrinter, L"\"" + ProgramPath() + L"\" /FU \"" + m_paramFile + L"\" /EF \"HKCU\""));
    }
    void TearDown() override
    {
        DeleteTestPrinter(kPrinter);
        DeleteRunValue(kPrinter);
        DeleteFileW(m_paramFile.c_str());
        DeleteRegTree(kRecordsByPrinterKey);
    }

    // Starts the instance from its start-up registration and waits until it runs.
    HWND StartInstance(Process& program)
    {
        return StartRunningInstance(program, L"/FU \"" + m_paramFile + L"\" /EF \"HKCU\"");
    }

    static bool RecordExists()
    {
        wchar_t path[260];
        return FindPrinterRecord(kPrinter, 0, path, 260) == 0;
    }

    RecordedKitCalls m_calls{L"qs_watch_calls.txt"};  // inherited by the program
    std::wstring m_paramFile;
};

}  // namespace

TEST_F(PrinterWatch, DeletedPrinterEndsTheInstanceAndRemovesItsTraces)
{
    Process program;
    ASSERT_NE(StartInstance(program), nullptr);
    ASSERT_TRUE(RecordExists());
    DeleteTestPrinter(kPrinter);

    const RunResult result = program.Wait(8000);  // the monitoring check runs every 3 s
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(RunValueExists(kPrinter));
    EXPECT_FALSE(FileExistsAt(m_paramFile));
    EXPECT_FALSE(RecordExists());
    EXPECT_NE(ReadBytes(m_calls.Path()).find("FY07VendraCloseExW\tBench Watched"), std::string::npos);
    const DWORD pid = program.Id();
    EXPECT_EQ(CountLogLines(pid, "CMainFrame::OnTimer : Mask check"), 1);
    EXPECT_EQ(CountLogLines(pid, "Post WM_CLOSE(1)"), 1);
    EXPECT_GE(CountLogLines(pid, "Delete Reg HKCU\\run"), 1);
}

TEST_F(PrinterWatch, StartupValueOfManySwitchesDoesNotHoldUpTheCleanUp)
{
    Process program;
    ASSERT_NE(StartInstance(program), nullptr);
    // Rewritten meanwhile with 120,000 switches: far longer than a command line, so it names no file of ours,
    // and it is not read switch by switch from its start again and again.
    std::wstring switches;
    for (int i = 0; i < 120000; ++i) switches += L" /A";
    ASSERT_TRUE(SetRunValue(kPrinter, L"\"" + ProgramPath() + L"\" /FU \"" + m_paramFile + L"\"" + switches));
    DeleteTestPrinter(kPrinter);

    const RunResult result = program.Wait(15000);
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(RunValueExists(kPrinter));
    EXPECT_FALSE(RecordExists());
    EXPECT_TRUE(FileExistsAt(m_paramFile));
}

TEST_F(PrinterWatch, MonitoringSwitchedOffEndsTheInstanceAndKeepsItsTraces)
{
    Process program;
    ASSERT_NE(StartInstance(program), nullptr);
    ASSERT_TRUE(SetPrinterDword(kPrinter, L"ORVSetting", 1));

    const RunResult result = program.Wait(8000);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(CountLogLines(program.Id(), "Post WM_CLOSE(1)"), 1);
    EXPECT_TRUE(RunValueExists(kPrinter));
    EXPECT_TRUE(FileExistsAt(m_paramFile));
    EXPECT_TRUE(RecordExists());
    EXPECT_EQ(ReadBytes(m_calls.Path()).find("FY07VendraCloseExW"), std::string::npos);
}
