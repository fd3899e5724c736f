// The real Q_S40IC.EXE started as a process: its log, its window and its effects on the registry and the
// temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "base/diagnostic_log.h"
#include "base/log_format.h"
#include "base/unique_handle.h"
#include "config/printer_records.h"
#include "support/files.h"
#include "support/kit_calls.h"
#include "support/paths.h"
#include "support/popup_probe.h"
#include "support/printers.h"
#include "support/process.h"
#include "support/program_log.h"
#include "support/registry.h"
#include "support/text.h"

using namespace testenv;

namespace {

class AppStart : public ::testing::Test {
protected:
    // Redirection is on under Wine (it reports Windows NT 6.1): every driver named must have a helper library.
    // A running instance needs a printer the spooler knows (one it cannot open is withdrawn).
    static void SetUpTestSuite()
    {
        DeleteRegTree(kRecordsByPrinterKey);  // no icon switched off by an earlier run
        ASSERT_TRUE(AddTestPrinter(L"Bench P1", L"USB001"));
        ASSERT_TRUE(AddTestPrinter(L"Bench P7", L"USB007"));
    }
    static void TearDownTestSuite()
    {
        DeleteTestPrinter(L"Bench P1");
        DeleteTestPrinter(L"Bench P7");
    }

    void SetUp() override
    {
        EnableLog();
        ResetLog();
    }

    static std::string Value(DWORD pid, const std::string& name)
    {
        std::string value;
        return FindLogValue(pid, name, &value) ? value : "<missing>";
    }
};

bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    for (const auto& t : texts)
        if (t == text) return true;
    return false;
}

}  // namespace

TEST_F(AppStart, RunsUntilClosedWithTheWholeLogFramed)
{
    Process program;
    ASSERT_TRUE(program.Start(ProgramPath(), L"/P \"Bench P1\" /D \"QS Bench Driver\" /O \"USB001\" /M \"1234\""));
    HWND frame = WaitForFrameWindow(program.Id(), 10000);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(IsWindowVisible(frame));
    PostMessageW(frame, WM_CLOSE, 0, 0);
    const RunResult result = program.Wait(10000);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0u);

    const std::vector<std::string> texts = LogTextsOf(program.Id());
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts.front(), "***** LOG START ******");
    EXPECT_EQ(texts.back(), "***** LOG END ******");
    for (const char* expected : {"CTrayIconApp::InitInstance",
                                 "CmdLine : /P \"Bench P1\" /D \"QS Bench Driver\" "
                                 "/O \"USB001\" /M \"1234\"",
                                 "cmdInfo.m_szPrinterName : Bench P1", "MainFrame.StartUp() : Result : 1", "WM_CLOSE",
                                 "WM_DESTROY", "CMainFrame::CheckUtyCall", "CMainFrame::DestroyWindow"})
        EXPECT_TRUE(Contains(texts, expected)) << expected;

    const std::regex prefix("^[0-9A-F]{4,};[ 0-9]{5}:[0-5][0-9]\\.[0-9]{3}; .*");
    for (const auto& line : ReadLog()) EXPECT_TRUE(std::regex_match(line.raw, prefix)) << line.raw;
}

TEST_F(AppStart, CommandLineSwitchesReachTheRecord)
{
    struct Case {
        const wchar_t* arguments;
        const char* printer;
        const char* driver;
        const char* port;
        const char* model;
        const char* iconFrom;
        const char* iconInstall;
    };
    const Case cases[] = {
        {L"/p12 \"Printer Name\" /d \"QS Bench Driver\" /O \"USB001\" /m \"1234\" /r", "Printer Name",
         "QS Bench Driver", "USB001", "1234", "0", "0"},
        {L"/P3 \"a\"b\" /D15 \"QS Bench Driver\" /O \"LPT1:\" /M \"77\" /R /I", "a\"b", "QS Bench Driver",
         "LPT1:", "77", "0", "1"},
        {L"/P \"Slash/Name\" /D \"QS Bench Driver\" /O \"FILE:\" /M \"9\" /ef \"hkcu\" /R", "Slash/Name",
         "QS Bench Driver", "FILE:", "9", "1", "0"},
        {L"/P \"First\" /P \"Second\" /D \"QS Bench Driver\" /O \"COM1:\" /M \"1\" /R", "Second", "QS Bench Driver",
         "COM1:", "1", "0", "0"},
    };
    for (const auto& c : cases) {
        ResetLog();
        const RunResult result = RunProgram(c.arguments);
        ASSERT_TRUE(result.finished) << Narrow(c.arguments);
        const DWORD pid = result.processId;
        EXPECT_EQ(Value(pid, "cmdInfo.m_szPrinterName"), c.printer);
        EXPECT_EQ(Value(pid, "cmdInfo.m_szDriverName"), c.driver);
        EXPECT_EQ(Value(pid, "cmdInfo.m_szPortName"), c.port);
        EXPECT_EQ(Value(pid, "cmdInfo.m_szModelID"), c.model);
        EXPECT_EQ(Value(pid, "cmdInfo.m_IconFrom"), c.iconFrom);
        EXPECT_EQ(Value(pid, "cmdInfo.m_fRemove"), "1");
        EXPECT_EQ(Value(pid, "cmdInfo.m_fIconInstall"), c.iconInstall);
        // Remove mode ends the process through start-up, after its clean-up.
        EXPECT_EQ(Value(pid, "MainFrame.StartUp() : Result"), "0");
        EXPECT_EQ(CountLogLines(pid, "CMainFrame::DestroyWindow"), 1);
    }
}

TEST_F(AppStart, ParameterFileIsReadFromTheTemporaryFolder)
{
    struct Case {
        const wchar_t* fileText;
        bool kept;
    };
    const Case cases[] = {
        {L"/P \"From File\"\n/D \"QS Bench Driver\"\n/O \"USB001\"\n/M \"4321\"", false},
        {L"\xFEFF/P \"From File\"\n/D \"QS Bench Driver\"\n/O \"USB001\"\n/M \"4321\"\n/EF \"HKCU\"", true},
    };
    for (const auto& c : cases) {
        ResetLog();
        const std::wstring path = WriteParamFile(L"Q_Sbench1.tmp", c.fileText);
        ASSERT_FALSE(path.empty());
        const RunResult result = RunProgram(L"/FU \"Q_Sbench1.tmp\" /R");
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(Value(result.processId, "cmdInfo.m_szPrinterName"), "From File");
        EXPECT_EQ(Value(result.processId, "cmdInfo.m_szModelID"), "4321");
        EXPECT_EQ(FileExistsAt(path), c.kept);
        DeleteFileW(path.c_str());
    }
}

TEST_F(AppStart, RefusalsEndTheProcessBeforeAnyWindow)
{
    ASSERT_TRUE(InstallTestDriver({L"QS Bench NoModel", L"QSNOMODL", L"", L"", ""}));
    ASSERT_TRUE(InstallTestDriver({L"QS Bench NoHelper", L"QSNOHELP", L"1234", L"MISSING.DLL", ""}));
    ASSERT_TRUE(AddTestPrinter(L"Bench Known", L"USB003", L"QS Bench NoModel"));
    struct Case {
        const wchar_t* arguments;
        const char* reason;  // the one line that says why the start ended
    };
    const Case refused[] = {
        {L"/P \"Bench Known\" /D \"QS Bench NoModel\" /O \"USB003\"", "no model id"},  // none anywhere
        {L"/P \"Bench Known\"", "no model id"},  // the same, completed from the spooler
        // Printer unknown: no driver, so no helper library.
        {L"/P \"No Such Printer\" /M \"1234\"", "driver helper library not available"},
        {L"/D \"QS Bench Driver\" /M \"1234\"", "neither printer nor port"},
        {L"/P \"Bench X\" /D \"QS Bench NoHelper\" /O \"USB003\" /M \"1\"", "driver helper library not available"},
        {L"/P \"Bench Gone\" /D \"QS Bench Driver\" /M \"1\"", "printer not known to the spooler"},  // no port
        {L"/FU \"Q_Snowhere.tmp\"", "driver helper library not available"},  // parameter file exists nowhere
    };
    for (const auto& c : refused) {
        ResetLog();
        const RunResult result = RunProgram(c.arguments);
        ASSERT_TRUE(result.finished) << Narrow(c.arguments);
        EXPECT_EQ(result.exitCode, 0u);
        const std::vector<std::string> texts = LogTextsOf(result.processId);
        EXPECT_TRUE(Contains(texts, "CTrayIconApp::InitInstance")) << Narrow(c.arguments);
        EXPECT_FALSE(Contains(texts, "CMainFrame::StartUp")) << Narrow(c.arguments);
        EXPECT_FALSE(Contains(texts, "CMainFrame::DestroyWindow")) << Narrow(c.arguments);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[texts.size() - 2], std::string("Start ended : ") + c.reason) << Narrow(c.arguments);
        EXPECT_EQ(texts.back(), "***** LOG END ******");
    }
    DeleteTestPrinter(L"Bench Known");
}

TEST_F(AppStart, PrinterNameAloneIsCompletedFromTheSpoolerAndTheSetupData)
{
    ASSERT_TRUE(AddTestPrinter(L"Bench Spooled", L"USB004"));
    const RunResult result = RunProgram(L"/P \"Bench Spooled\" /R");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(Value(result.processId, "cmdInfo.m_szDriverName"), Narrow(TestDriverName()));
    EXPECT_EQ(Value(result.processId, "cmdInfo.m_szPortName"), "USB004");
    EXPECT_EQ(Value(result.processId, "cmdInfo.m_szModelID"), "1234");
    DeleteTestPrinter(L"Bench Spooled");
}

TEST_F(AppStart, WithdrawnIconLosesItsStartupValueAndParameterFile)
{
    const std::wstring printer = L"Bench Withdrawn";
    ASSERT_TRUE(AddTestPrinter(printer, L"USB002"));
    ASSERT_TRUE(SetPrinterDword(printer, L"ORVSetting", 1));  // monitoring switched off
    const std::wstring path = WriteParamFile(L"Q_Sbenchw.tmp", L"/P \"" + printer + L"\" /M \"1234\" /EF \"HKCU\"");
    ASSERT_TRUE(SetRunValue(printer, L"\"" + ProgramPath() + L"\" /FU \"" + path + L"\" /EF \"HKCU\""));
    ASSERT_TRUE(SetRunValue(L"Bench Other", L"\"" + ProgramPath() + L"\" /FU \"other.tmp\""));

    const RunResult result = RunProgram(L"/FU \"Q_Sbenchw.tmp\"");
    ASSERT_TRUE(result.finished);
    const std::vector<std::string> texts = LogTextsOf(result.processId);
    EXPECT_TRUE(Contains(texts, "Orv is invalid."));
    EXPECT_TRUE(Contains(texts, "MainFrame.StartUp() : Result : -1"));
    EXPECT_TRUE(Contains(texts, "CTrayIconApp::DeleteStartupReg"));
    EXPECT_FALSE(RunValueExists(printer));
    EXPECT_TRUE(RunValueExists(L"Bench Other"));
    EXPECT_FALSE(FileExistsAt(path));

    DeleteRunValue(L"Bench Other");
    DeleteTestPrinter(printer);
}

TEST_F(AppStart, PeerHoldingTheLogLockSlowsNeitherTheStartNorThePopup)
{
    // This process takes the log file's cross-process lock, as a suspended peer would, and keeps it.
    wchar_t logPath[MAX_PATH];
    ASSERT_TRUE(ChooseLogPath(logPath, MAX_PATH));
    wchar_t lockName[kLogLockNameCapacity];
    FormatLogLockName(logPath, lockName, kLogLockNameCapacity);
    UniqueKernelHandle lock(CreateMutexW(nullptr, FALSE, lockName));
    ASSERT_TRUE(lock);
    const DWORD taken = WaitForSingleObject(lock.get(), 5000);
    ASSERT_TRUE(taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED);

    Process program;
    HWND frame = StartRunningInstance(program, L"/P \"Bench P1\" /D \"QS Bench Driver\" /O \"USB001\" /M \"1234\"");
    ASSERT_NE(frame, nullptr);
    const std::size_t started = LogTextsOf(program.Id()).size();
    {
        MenuGuard guard(program.Id(), frame);
        RightClickIcon(frame, {120, 100});
        ASSERT_NE(WaitForMenuWindow(program.Id(), 10000), nullptr);
    }
    const std::size_t popupShown = LogTextsOf(program.Id()).size();
    PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Wait(10000).finished);
    ReleaseMutex(lock.get());

    // The start and the popup each as one run of lines: no line waited a second for the one before.
    std::vector<LogLine> lines;
    for (const auto& line : ReadLog())
        if (line.processId == program.Id()) lines.push_back(line);
    ASSERT_GE(lines.size(), popupShown);
    ASSERT_GT(popupShown, started + 1);
    for (const auto& [from, to] : {std::pair{std::size_t{0}, started}, std::pair{started, popupShown}})
        for (std::size_t i = from + 1; i < to; ++i)
            EXPECT_LT(lines[i].tick - lines[i - 1].tick, 1000u) << lines[i - 1].raw << " / " << lines[i].raw;
    EXPECT_EQ(lines.back().text, "***** LOG END ******");
}

namespace {

// "TrayIconEnable" of the printer's monitoring record; -1 without record or value.
long IconEnable(const wchar_t* printer)
{
    wchar_t path[260] = {};
    if (FindPrinterRecord(printer, 0, path, 260) != 0) return -1;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, path, L"TrayIconEnable", RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return -1;
    return static_cast<long>(value);
}

// A printer started at logon from its start-up value and parameter file (kept, as "/EF" says).
struct LogonStart {
    LogonStart(const std::wstring& printerName, const std::wstring& fileName, const std::wstring& switches)
        : printer(printerName),
          paramFile(WriteParamFile(fileName, L"/P \"" + printer + L"\" " + switches + L"/EF \"HKCU\""))
    {
        SetRunValue(printer, L"\"" + ProgramPath() + L"\" /FU \"" + paramFile + L"\" /EF \"HKCU\"");
    }
    ~LogonStart()
    {
        DeleteRunValue(printer);
        DeleteFileW(paramFile.c_str());
        DeleteTestPrinter(printer);
    }
    std::wstring Arguments() const { return L"/FU \"" + paramFile + L"\" /EF \"HKCU\""; }
    bool Kept() const { return RunValueExists(printer) && FileExistsAt(paramFile); }

    std::wstring printer;
    std::wstring paramFile;
};

}  // namespace

TEST_F(AppStart, WaitsForTheSpoolerAtLogon)
{
    ASSERT_TRUE(AddTestPrinter(L"Bench Spool", L"USB017"));
    const LogonStart logon(L"Bench Spool", L"Q_Sbenchs.tmp", L"");
    ASSERT_FALSE(logon.paramFile.empty());

    SpoolerDown spooler(L"Q_S40IC.EXE");
    Process program;
    ASSERT_TRUE(program.Start(ProgramPath(), logon.Arguments()));
    ASSERT_TRUE(WaitForLogLine(program.Id(), "Spooler not answering : 1722", 10000));
    EXPECT_TRUE(program.Running());
    spooler.End();  // the spooler comes up while the program waits

    ASSERT_TRUE(WaitForLogLine(program.Id(), "MainFrame.StartUp() : Result : 1", 30000));
    HWND frame = FindFrameWindow(program.Id());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(logon.Kept());
    PostMessageW(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.Wait(10000).finished);
    EXPECT_EQ(CountLogLines(program.Id(), "Spooler not answering : 1722"), 1);
}

TEST_F(AppStart, RemoveModeClosesTheRunningInstanceWithoutTheSpooler)
{
    // An uninstaller has stopped the spooler before it runs remove mode: with the printer's whole identity on
    // the command line, or with its name alone.
    const wchar_t* const removals[] = {L"/P \"Bench P7\" /D \"QS Bench Driver\" /O \"USB007\" /M \"1234\" /R",
                                       L"/P \"Bench P7\" /R"};
    for (const wchar_t* removal : removals) {
        ResetLog();
        Process running;
        ASSERT_NE(StartRunningInstance(running, L"/P \"Bench P7\" /D \"QS Bench Driver\" /O \"USB007\" /M \"1234\""),
                  nullptr);
        const SpoolerDown spooler(L"Q_S40IC.EXE");  // for processes started from now on
        const RunResult remover = RunProgram(removal, 90000);
        ASSERT_TRUE(remover.finished) << Narrow(removal);
        EXPECT_TRUE(running.Wait(10000).finished) << Narrow(removal);

        const std::vector<std::string> texts = LogTextsOf(remover.processId);
        EXPECT_TRUE(Contains(texts, "Spooler not answering : 1722")) << Narrow(removal);
        EXPECT_TRUE(Contains(texts, "Post WM_CLOSE")) << Narrow(removal);
        EXPECT_TRUE(Contains(texts, "MainFrame.StartUp() : Result : 0")) << Narrow(removal);
        // It did not wait for the spooler: no line waited a second for the one before.
        std::vector<LogLine> lines;
        for (const auto& line : ReadLog())
            if (line.processId == remover.processId) lines.push_back(line);
        for (std::size_t i = 1; i < lines.size(); ++i)
            EXPECT_LT(lines[i].tick - lines[i - 1].tick, 1000u) << lines[i - 1].raw << " / " << lines[i].raw;
    }
}

TEST_F(AppStart, DriverFilesHeldByAnotherProgramEndTheStartWithEverythingKept)
{
    ASSERT_TRUE(InstallTestDriver({L"QS Held Driver", L"QSHELD", L"1234", L"", ""}));
    ASSERT_TRUE(AddTestPrinter(L"Bench Held", L"USB019", L"QS Held Driver"));
    const LogonStart logon(L"Bench Held", L"Q_Sbenchh.tmp", L"/D \"QS Held Driver\" /O \"USB019\" /M \"1234\" ");
    ASSERT_FALSE(logon.paramFile.empty());
    wchar_t record[260] = {};
    ASSERT_EQ(CreatePrinterRecord(L"Bench Held", 0, record, 260), 0);
    const DWORD on = 1;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, record, L"TrayIconEnable", REG_DWORD, &on, sizeof on), ERROR_SUCCESS);

    struct Case {
        const wchar_t* file;  // in the driver folder
        const char* reason;
    };
    const Case cases[] = {
        {L"QSHELD.INF", "Start ended : setup data not readable : 32"},       // the setup data
        {L"QSMODEL.INI", "Start ended : model data not readable : 32"},      // names the resource library
        {L"Q_SRESENU.DLL", "Start ended : driver files not readable : 32"},  // the resource library itself
    };
    for (const auto& c : cases) {
        ResetLog();
        {
            // A driver update holds the file open without sharing for a moment.
            const std::wstring path = DriverDirectory() + L"\\" + c.file;
            UniqueKernelHandle held(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held);
            const RunResult result = RunProgram(logon.Arguments());
            ASSERT_TRUE(result.finished) << Narrow(c.file);
            const std::vector<std::string> texts = LogTextsOf(result.processId);
            EXPECT_TRUE(Contains(texts, c.reason)) << Narrow(c.file);
            EXPECT_TRUE(Contains(texts, "MainFrame.StartUp() : Result : 0"));
            EXPECT_FALSE(Contains(texts, "CTrayIconApp::DeleteStartupReg"));
        }
        EXPECT_TRUE(logon.Kept()) << Narrow(c.file);
        EXPECT_EQ(IconEnable(L"Bench Held"), 1) << Narrow(c.file);
    }

    // The next start, with the files free again, runs.
    Process program;
    HWND frame = StartRunningInstance(program, logon.Arguments());
    ASSERT_NE(frame, nullptr);
    PostMessageW(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.Wait(10000).finished);
}

TEST_F(AppStart, DriverFilesHeldAtAFirstStartLeaveNoRecordWithoutDefaults)
{
    ASSERT_TRUE(InstallTestDriver({L"QS First Held Driver", L"QSFHELD", L"1234", L"", ""}));
    // A driver update holds one of the files the printer library is found or loaded by; the printer has no
    // monitoring record yet.
    for (const wchar_t* file : {L"QSMODEL.INI", L"Q_SPRN.DLL"}) {
        ResetLog();
        ASSERT_TRUE(AddTestPrinter(L"Bench First Held", L"USB023", L"QS First Held Driver"));
        const LogonStart logon(L"Bench First Held", L"Q_Sbenchf.tmp",
                               L"/D \"QS First Held Driver\" /O \"USB023\" /M \"1234\" ");
        ASSERT_FALSE(logon.paramFile.empty());
        wchar_t record[260] = {};
        if (FindPrinterRecord(L"Bench First Held", 0, record, 260) == 0) {
            ASSERT_EQ(DeleteRegTree(record), 0);
        }
        {
            const std::wstring path = DriverDirectory() + L"\\" + file;
            UniqueKernelHandle held(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held);
            const RunResult result = RunProgram(logon.Arguments());
            ASSERT_TRUE(result.finished) << Narrow(file);
            EXPECT_FALSE(Contains(LogTextsOf(result.processId), "CTrayIconApp::DeleteStartupReg")) << Narrow(file);
        }
        EXPECT_TRUE(logon.Kept()) << Narrow(file);
        // Either no record, or one with its defaults.
        if (FindPrinterRecord(L"Bench First Held", 0, record, 260) == 0) {
            EXPECT_EQ(IconEnable(L"Bench First Held"), 1) << Narrow(file);
        }
    }
}

TEST_F(AppStart, DriverUpdateRewritingTheSetupDataKeepsEverythingAndTheStartRuns)
{
    // The setup data names the model data file ("Profile") before the installation folder, as drivers' do: a
    // file cut between the two names the one and not the printer library.
    ASSERT_TRUE(InstallTestDriver({L"QS Update Driver", L"QSUPDATE", L"1234", L"",
                                   "REGENTER=1,\"Profile\",DRIVERDIR+\"\\QSMODEL.INI\"\r\n"
                                   "REGENTER=1,\"InstallPath\",DRIVERDIR\r\n"
                                   "REGENTER=1,\"SMRT_VENDRA\",DRIVERDIR+\"\\Q_SINKORD.DLL\"\r\n"}));
    ASSERT_TRUE(AddTestPrinter(L"Bench Update", L"USB021", L"QS Update Driver"));
    const std::wstring setupData = DriverDirectory() + L"\\QSUPDATE.INF";
    const std::string whole = ReadBytes(setupData);
    const std::size_t afterModelId = whole.find("\r\n", whole.find("\"ModelID\"")) + 2;
    const std::size_t beforeInstallPath = whole.find("\"InstallPath\"");
    ASSERT_NE(whole.find("\"ModelID\""), std::string::npos);
    ASSERT_NE(beforeInstallPath, std::string::npos);
    const std::wstring withModel = L"/D \"QS Update Driver\" /O \"USB021\" /M \"1234\" ";
    const LogonStart logon(L"Bench Update", L"Q_Sbenchu.tmp", withModel);
    const LogonStart withoutModel(L"Bench Update", L"Q_Sbenchv.tmp", L"/D \"QS Update Driver\" /O \"USB021\" ");
    wchar_t record[260] = {};
    ASSERT_EQ(CreatePrinterRecord(L"Bench Update", 0, record, 260), 0);
    const DWORD on = 1;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, record, L"TrayIconEnable", REG_DWORD, &on, sizeof on), ERROR_SUCCESS);

    struct Case {
        const char* what;
        std::size_t length;  // of the setup data the start meets
        bool restored;       // the update writes the rest a moment later
        const LogonStart* start;
        bool firstStart = false;  // the printer's first start: no monitoring record yet
    };
    const Case cases[] = {
        {"empty, the model id from the setup data", 0, true, &withoutModel},
        {"cut after the model id", afterModelId, true, &logon},
        {"cut before InstallPath", beforeInstallPath, true, &logon},
        {"empty, never finished", 0, false, &logon},
        // Rewritten over and over for longer than the start waits, the model data file named, the printer
        // library not yet.
        {"first start, cut before InstallPath, never finished", beforeInstallPath, false, &logon, true},
    };
    for (const auto& c : cases) {
        ResetLog();
        if (c.firstStart) {
            ASSERT_EQ(FindPrinterRecord(L"Bench Update", 0, record, 260), 0);
            ASSERT_EQ(DeleteRegTree(record), 0);
        }
        const std::string unfinished = whole.substr(0, c.length);
        ASSERT_TRUE(WriteBytes(setupData, unfinished)) << c.what;
        Process program;
        ASSERT_TRUE(program.Start(ProgramPath(), c.start->Arguments())) << c.what;
        // The update goes on writing until the program has met the unfinished file: then it waits for the file to
        // settle (or, without that, has ended).
        ULONGLONG written = GetTickCount64();
        std::string pause;
        PollUntil(20000 * Slowdown(), [&] {
            if (!c.firstStart && FindLogValue(program.Id(), "Setup data not settled, asked again after ms", &pause))
                return true;
            if (GetTickCount64() - written >= 500) {
                WriteBytes(setupData, unfinished);
                written = GetTickCount64();
            }
            return !program.Running();
        });
        if (c.restored) {
            ASSERT_TRUE(WriteBytes(setupData, whole)) << c.what;
        }
        const bool ran = PollUntil(20000 * Slowdown(), [&] {
            return CountLogLines(program.Id(), "MainFrame.StartUp() : Result : 1") == 1 || !program.Running();
        });
        const std::vector<std::string> texts = LogTextsOf(program.Id());
        if (c.restored) {
            EXPECT_TRUE(ran && program.Running()) << c.what;
            EXPECT_TRUE(Contains(texts, "m_szDatPath : " + Narrow(DriverDirectory()) + "\\QSMODEL.INI")) << c.what;
            HWND frame = FindFrameWindow(program.Id());
            if (frame != nullptr) PostMessageW(frame, WM_CLOSE, 0, 0);
        } else {
            EXPECT_TRUE(Contains(texts, "Start ended : setup data not settled")) << c.what;
            // All of the waiting was done before the window and the instance map's slot existed. (A file that is
            // never whole can still settle for a moment where the machine starves the test's writer: then the start
            // goes on, and still keeps everything, which the checks below hold for every row.)
            if (!c.firstStart) {
                EXPECT_FALSE(Contains(texts, "CMainFrame::StartUp")) << c.what;
            }
        }
        EXPECT_TRUE(program.Wait(15000).finished) << c.what;
        EXPECT_FALSE(Contains(LogTextsOf(program.Id()), "CTrayIconApp::DeleteStartupReg")) << c.what;
        EXPECT_TRUE(logon.Kept() && withoutModel.Kept()) << c.what;
        // No record made on data that could not tell is left without its defaults.
        if (c.firstStart)
            EXPECT_NE(FindPrinterRecord(L"Bench Update", 0, record, 260), 0) << c.what;
        else
            EXPECT_EQ(IconEnable(L"Bench Update"), 1) << c.what;
        ASSERT_TRUE(WriteBytes(setupData, whole));
    }
}

TEST_F(AppStart, MessagesReachOnlyTheirHandlers)
{
    // The suite's main program, started by 900 and 901, records its start and ends instead of opening a window.
    const RecordedKitCalls calls(L"qs_dispatch_calls.txt");
    Process program;
    HWND frame = StartRunningInstance(program, L"/P \"Bench P1\" /D \"QS Bench Driver\" /O \"USB001\" /M \"1234\"");
    ASSERT_NE(frame, nullptr);
    for (WPARAM id : {900, 901, 950, 905, 1000}) PostMessageW(frame, WM_COMMAND, id, 0);
    PostMessageW(frame, WM_USER + 100, 0, WM_MOUSEMOVE);
    PostMessageW(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.Wait(10000).finished);

    const DWORD pid = program.Id();
    EXPECT_EQ(CountLogLines(pid, "CMainFrame::StartORVExe"), 2);
    // The main program's own record of its two starts: one for the status window, one for the preferences.
    int statusStarts = 0, preferenceStarts = 0;
    for (int attempt = 0; attempt < 100 && statusStarts + preferenceStarts < 2; ++attempt) {
        Sleep(50);
        std::ifstream in(calls.Path().c_str(), std::ios::binary);
        statusStarts = preferenceStarts = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("Q_S20RN1.EXE\t", 0) != 0) continue;
            (line.size() >= 3 && line.compare(line.size() - 3, 3, "\t/E") == 0 ? preferenceStarts : statusStarts) += 1;
        }
    }
    EXPECT_EQ(statusStarts, 1);
    EXPECT_EQ(preferenceStarts, 1);
    int uniAux = 0;
    for (const auto& text : LogTextsOf(pid))
        if (text.rfind("CMainFrame::OnAux : id", 0) == 0) ++uniAux;
    EXPECT_EQ(uniAux, 1);
    EXPECT_EQ(CountLogLines(pid, "CMainFrame::OnAux : id : 950"), 1);
    // A mouse move over the icon is ignored: no printer check (a click's first step) before the close.
    const auto texts = LogTextsOf(pid);
    const auto started = std::find(texts.begin(), texts.end(), "MainFrame.StartUp() : Result : 1");
    const auto closing = std::find(started, texts.end(), "WM_CLOSE");
    ASSERT_NE(closing, texts.end());
    EXPECT_EQ(std::count(started, closing, "CMainFrame::ChkDelPrn : start"), 0);
}

TEST_F(AppStart, WaitsForOlderInstancesBeforeCreatingItsWindow)
{
    const auto waitedMs = [](DWORD pid) {
        std::uint32_t from = 0, to = 0;
        for (const auto& line : ReadLog()) {
            if (line.processId != pid) continue;
            if (line.text.rfind("cmdInfo.m_fIconInstall", 0) == 0) from = line.tick;
            if (line.text == "CMainFrame::StartUp") to = line.tick;
        }
        return static_cast<long>(to) - static_cast<long>(from);
    };

    Process first;
    ASSERT_TRUE(first.Start(ProgramPath(), L"/P \"Bench P1\" /D \"QS Bench Driver\" /O \"USB001\" /M \"1234\""));
    HWND frame = WaitForFrameWindow(first.Id(), 10000);
    ASSERT_NE(frame, nullptr);

    // A tray window exists: 100 ms, then 1500 ms more. Remove mode skips the second wait.
    const RunResult second = RunProgram(L"/P \"Bench P9\" /D \"QS Bench Driver\" /O \"USB009\" /M \"1\" /R");
    ASSERT_TRUE(second.finished);
    // Started from the all-users registration: 2000 ms whatever runs.
    const RunResult third =
        RunProgram(L"/P \"Bench P8\" /D \"QS Bench Driver\" /O \"USB008\" /M \"1\" /EF \"HKLM\" /R");
    ASSERT_TRUE(third.finished);
    Process fourth;
    // The kit's model: its printer library enables the new record's icon, so this instance stays up.
    ASSERT_TRUE(fourth.Start(ProgramPath(), L"/P \"Bench P7\" /D \"QS Bench Driver\" /O \"USB007\" /M \"1234\""));
    HWND fourthFrame = WaitForFrameWindow(fourth.Id(), 20000);  // a loaded machine starts slowly
    ASSERT_NE(fourthFrame, nullptr);
    PostMessageW(fourthFrame, WM_CLOSE, 0, 0);
    PostMessageW(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(fourth.Wait(10000).finished);
    ASSERT_TRUE(first.Wait(10000).finished);

    EXPECT_GE(waitedMs(second.processId), 90);
    EXPECT_LT(waitedMs(second.processId), 1000);
    EXPECT_GE(waitedMs(third.processId), 1990);
    EXPECT_GE(waitedMs(fourth.Id()), 1590);
    EXPECT_EQ(CountLogLines(fourth.Id(), "MainFrame.StartUp() : Result : 1"), 1);
}
