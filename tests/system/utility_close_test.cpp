// The close of an instance that ran a maintenance function: the printer's semaphore unit is free again for
// every other holder of the name afterwards, the clean-up's printer check still runs, a semaphore that a peer
// created with more units still lets one worker run, and the close's wait answers what the running export
// sends to the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/unique_handle.h"
#include "config/printer_records.h"
#include "support/files.h"
#include "support/kit_calls.h"
#include "support/paths.h"
#include "support/printers.h"
#include "support/process.h"
#include "support/program_log.h"
#include "support/registry.h"
#include "support/text.h"

using namespace testenv;

namespace {

constexpr const wchar_t* kPrinter = L"Bench Close";
constexpr const wchar_t* kHoldEvent = L"QS_UtilityCloseHold";
constexpr const wchar_t* kSemaphore = L"ORV_UtyCall_OBJ_Bench Close";

// Setup data of the driver: a head cleaning (920) and a function that runs nothing (921).
const char kCloseSetup[] =
    "REGENTER=1,\"InstallPath\",DRIVERDIR\r\n"
    "REGENTER=1,\"Profile\",DRIVERDIR+\"\\QSMODEL.INI\"\r\n"
    "REGPATH=2,\"HKEY_LOCAL_MACHINE\\Software\\KOLBA\\ORVA\\Driver\\QS Close Driver\\Menu\"\r\n"
    "REGENTER=2,\"920\",DRIVERDIR+\"\\Q_SUTY.DLL /U2\"\r\n"
    "REGENTER=2,\"921\",DRIVERDIR+\"\\Q_SUTY.DLL /U4\"\r\n";

int IndexOf(const std::vector<std::string>& texts, const std::string& text, int from = 0)
{
    const auto at = std::find(texts.begin() + from, texts.end(), text);
    return at == texts.end() ? -1 : static_cast<int>(at - texts.begin());
}

// Units of the semaphore that can be taken now; every one taken is given back.
int FreeUnits(HANDLE semaphore)
{
    int free = 0;
    while (free < 8 && WaitForSingleObject(semaphore, 0) == WAIT_OBJECT_0) ++free;
    if (free > 0) ReleaseSemaphore(semaphore, free, nullptr);
    return free;
}

class UtilityClose : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnableLog();
        ResetLog();
        DeleteRegTree(kRecordsByPrinterKey);
        ASSERT_TRUE(m_calls.Hold());  // set: functions return at once
        ASSERT_TRUE(InstallTestDriver({L"QS Close Driver", L"QSCLOSE", L"1234", L"", kCloseSetup}));
        ASSERT_TRUE(m_printer.Add(L"USB016", L"QS Close Driver"));
    }
    void TearDown() override
    {
        SetEvent(m_calls.Hold());  // a function a test held returns before the program is closed
        m_program.Close();
        DeleteRunValue(kPrinter);
        if (!m_paramFile.empty()) DeleteFileW(m_paramFile.c_str());
        DeleteRegTree(kRecordsByPrinterKey);
    }

    void Start()
    {
        m_frame = m_program.Start(L"/P \"Bench Close\"");
        ASSERT_NE(m_frame, nullptr);
        m_calls.Clear();  // from here on only what the maintenance functions record
    }
    void Choose(UINT id) { PostMessageW(m_frame, WM_COMMAND, id, 0); }
    void Close() { PostMessageW(m_frame, WM_CLOSE, 0, 0); }
    DWORD Pid() const { return m_program.Id(); }
    bool WaitFor(const std::string& line) { return WaitForLogLine(Pid(), line, 10000); }
    bool WaitForCount(const std::string& line, int count)
    {
        return PollUntil(10000, [&] { return CountLogLines(Pid(), line) >= count; });
    }
    // Chooses a function that runs nothing and waits until its worker is done: the process has its semaphore.
    void RunFunctionThatReturnsAtOnce()
    {
        Choose(921);
        ASSERT_TRUE(WaitFor("Exit CUtyCall::UtyCallMain"));
    }

    // Ended in reverse order: the program closes before its printer is deleted and the recorders stop.
    RecordedKitCalls m_calls{L"qs_close_calls.txt", kHoldEvent};
    TestPrinter m_printer{kPrinter};
    RunningInstance m_program;
    HWND m_frame = nullptr;
    std::wstring m_paramFile;
};

}  // namespace

TEST_F(UtilityClose, AClosedInstanceLeavesTheUnitFreeForAnotherProgramThatHoldsTheName)
{
    // Another program of the suite has the printer's semaphore open, so it outlives the instance.
    UniqueKernelHandle peer(CreateSemaphoreW(nullptr, 1, 1, kSemaphore));
    ASSERT_TRUE(peer);
    Start();
    RunFunctionThatReturnsAtOnce();
    Close();
    ASSERT_TRUE(m_program.Wait(10000).finished);

    EXPECT_EQ(FreeUnits(peer.get()), 1);
    const std::vector<std::string> texts = LogTextsOf(Pid());
    EXPECT_LT(IndexOf(texts, "CMainFrame::CheckUtyCall"), IndexOf(texts, "CMainFrame::DestroyWindow"));
}

TEST_F(UtilityClose, APrinterDeletedJustBeforeTheCloseLosesItsTracesAfterAFunctionRan)
{
    Start();
    RunFunctionThatReturnsAtOnce();
    m_paramFile = WriteParamFile(L"Q_Sclose.tmp", L"/P \"Bench Close\" /EF \"HKCU\"");
    ASSERT_TRUE(SetRunValue(kPrinter, L"\"" + ProgramPath() + L"\" /FU \"" + m_paramFile + L"\" /EF \"HKCU\""));
    wchar_t record[260];
    ASSERT_EQ(FindPrinterRecord(kPrinter, 0, record, 260), 0);

    // Removed from outside, and closed before the instance's own check notices (a remove-mode start).
    DeleteTestPrinter(kPrinter);
    Close();
    ASSERT_TRUE(m_program.Wait(10000).finished);

    EXPECT_FALSE(RunValueExists(kPrinter));
    EXPECT_FALSE(FileExistsAt(m_paramFile));
    EXPECT_NE(FindPrinterRecord(kPrinter, 0, record, 260), 0);
    // The clean-up's own check did the work: the unit the close holds is no function running.
    const std::vector<std::string> texts = LogTextsOf(Pid());
    const int cleanUp = IndexOf(texts, "CMainFrame::DestroyWindow");
    ASSERT_GE(cleanUp, 0);
    EXPECT_EQ(IndexOf(texts, "Utility executing", cleanUp), -1);
    EXPECT_GE(IndexOf(texts, "Delete Reg HKCU\\run", cleanUp), 0);
}

TEST_F(UtilityClose, ASemaphoreWithTwoUnitsStillRunsOneWorkerAndTheCloseWaitsForIt)
{
    // A peer created the name with two units: the second start could take one while the first runs.
    UniqueKernelHandle peer(CreateSemaphoreW(nullptr, 2, 2, kSemaphore));
    ASSERT_TRUE(peer);
    Start();
    ResetEvent(m_calls.Hold());
    Choose(920);
    ASSERT_TRUE(WaitFor("Enter pfCleaningW"));
    Choose(921);  // refused: it would overwrite the running worker's library path and number
    ASSERT_TRUE(WaitForCount("Semaphore name : ORV_UtyCall_OBJ_Bench Close", 2));
    Close();
    ASSERT_TRUE(WaitFor("CMainFrame::CheckUtyCall"));
    EXPECT_FALSE(m_program.Wait(1500).finished);  // the close waits for the one that runs

    SetEvent(m_calls.Hold());
    ASSERT_TRUE(m_program.Wait(10000).finished);
    const std::vector<std::string> texts = LogTextsOf(Pid());
    EXPECT_EQ(CountLogLines(Pid(), "CUtyCall::UtyCallMain"), 1);
    EXPECT_EQ(CountLogLines(Pid(), "default"), 0);
    EXPECT_LT(IndexOf(texts, "Exit pfCleaningW"), IndexOf(texts, "CMainFrame::DestroyWindow"));
    EXPECT_EQ(FreeUnits(peer.get()), 2);
}

// The running export uses the window while the close waits for it: "text" sends WM_GETTEXT, "dialog" shows a
// modal dialog owned by the window, "close" sends WM_CLOSE.
class UtilityCloseWhileExportUsesTheWindow : public UtilityClose, public ::testing::WithParamInterface<const char*> {};

TEST_P(UtilityCloseWhileExportUsesTheWindow, TheCloseAnswersAndEndsAfterTheExportReturned)
{
    const std::string mode = GetParam();
    const EnvironmentVariable send(L"QS_KIT_SEND", std::wstring(mode.begin(), mode.end()));
    Start();
    ResetEvent(m_calls.Hold());
    Choose(920);
    ASSERT_TRUE(WaitFor("Enter pfCleaningW"));
    Close();
    ASSERT_TRUE(WaitFor("CUtyCall::CheckUtyCall"));
    SetEvent(m_calls.Hold());  // the export now uses the window, and returns once it was answered

    ASSERT_TRUE(m_program.Wait(10000).finished);
    const std::vector<std::string> calls = SplitText(ReadBytes(m_calls.Path()), '\n');
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "UtCleanHeadW\tBench Close");
    const std::string answer = mode == "text"     ? "WM_GETTEXT\tORVA TrayIcon"
                               : mode == "dialog" ? "DialogBox\t7"
                                                  : "WM_CLOSE\twindow kept";  // answered, not destroyed under the close
    EXPECT_EQ(calls[1], answer);
    const std::vector<std::string> texts = LogTextsOf(Pid());
    EXPECT_LT(IndexOf(texts, "Exit pfCleaningW"), IndexOf(texts, "CMainFrame::DestroyWindow"));
    EXPECT_EQ(CountLogLines(Pid(), "WM_DESTROY"), 1);
    EXPECT_EQ(CountLogLines(Pid(), "CMainFrame::DestroyWindow"), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, UtilityCloseWhileExportUsesTheWindow, ::testing::Values("text", "dialog", "close"));
