// Commands of the driver's extra menu items, chosen through WM_COMMAND as the popup sends them: maintenance
// functions on the runner's worker, the driver update, suite programs with their parameter file and items
// for the shell. The kit's libraries and stand-in programs record what they were given.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/unique_handle.h"
#include "support/files.h"
#include "support/kit_calls.h"
#include "support/paths.h"
#include "support/printers.h"
#include "support/process.h"
#include "support/program_log.h"
#include "support/text.h"

using namespace testenv;

namespace {

constexpr const wchar_t* kPrinter = L"Bench Menu";
constexpr const wchar_t* kPort = L"USB015";
constexpr const wchar_t* kDriver = L"QS Menu Driver";
constexpr const wchar_t* kHoldEvent = L"QS_MenuCommandHold";
constexpr const wchar_t* kSemaphore = L"ORV_UtyCall_OBJ_Bench Menu";
constexpr const wchar_t* kMachineLock = L"Global\\ORV_UtyCall_OBJ_Bench Menu";
// A folder of the test's own: "Order Dir" holds the program the cut-path commands name, and beside it lie
// what the text before the blank would name, "Order.exe" and an "Order" without extension.
constexpr const wchar_t* kCutRoot = L"C:\\QSCUT";
constexpr const wchar_t* kCutFolder = L"C:\\QSCUT\\Order Dir";
constexpr std::size_t kOverlongUpdateArguments = 240;

// Setup data of the driver: the driver key (1) and its menu key (2).
std::string MenuSetup()
{
    const char* lines[] = {
        "REGENTER=1,\"InstallPath\",DRIVERDIR",
        "REGENTER=1,\"Profile\",DRIVERDIR+\"\\QSMODEL.INI\"",
        "REGENTER=1,\"DriverUpdateName\",DRIVERDIR+\"\\Q_SUPD.EXE\"",
        "REGPATH=2,\"HKEY_LOCAL_MACHINE\\Software\\KOLBA\\ORVA\\Driver\\QS Menu Driver\\Menu\"",
        "REGENTER=2,\"920\",DRIVERDIR+\"\\Q_SUTY.DLL /U2\"",
        "REGENTER=2,\"921\",DRIVERDIR+\"\\Q_SUTY.DLL /U4\"",
        "REGENTER=2,\"922\",DRIVERDIR+\"\\Q_SUTY.DLL /U99\"",
        "REGENTER=2,\"923\",DRIVERDIR+\"\\MISSING\\Q_SUTY.DLL /U2\"",
        "REGENTER=2,\"924\",DRIVERDIR+\"\\q_suty.dll /U2\"",
        "REGENTER=2,\"925\",\"C:\\QSCUT\\Order Dir\\Q_S20RN1.EXE /MENU\"",
        "REGENTER=2,\"928\",\"C:\\QSCUT\\Order Dir\\Q_S20RN1 /MENU\"",
        "REGENTER=2,\"929\",\"C:\\QSCUT\\Order\tDir\\Q_S20RN1.EXE\"",
        "REGENTER=2,\"930\",\"%sQ_SUPD.EXE /silent\"",
        "REGENTER=2,\"931\",\"%sq_supd.exe /silent\"",
        "REGENTER=2,\"932\",DRIVERDIR+\"\\Q_S20RN1.EXE /DETAILS\"",
        "REGENTER=2,\"933\",DRIVERDIR+\"\\Q_S20RN1.EXE\"",
        "REGENTER=2,\"950\",DRIVERDIR+\"\\Q_S20RN1.EXE| /X one \"",
        "REGENTER=2,\"951\",DRIVERDIR+\"\\Q_S20RN1.EXE /a /b\"",
    };
    std::string setup;
    for (const char* line : lines) setup += std::string(line) + "\r\n";
    // A suite program given by full path without its extension, its parameters with and without backslashes.
    setup += "REGENTER=2,\"937\",\"C:\\QSPROG\\ORDER /MENU\"\r\n";
    setup += "REGENTER=2,\"938\",\"C:\\QSPROG\\ORDER /FILE=C:\\x\"\r\n";
    setup += "REGENTER=2,\"939\",\"C:\\QSPROG\\ORDER \\\\srv\\share\"\r\n";
    // Too long to run: a driver update longer than a formatted text once its folder is in, and a command
    // without a blank longer than a command line.
    setup += "REGENTER=2,\"935\",\"%sQ_SUPD.EXE /" + std::string(kOverlongUpdateArguments, 'x') + "\"\r\n";
    setup += "REGENTER=2,\"936\",\"C:\\" + std::string(600, 'L') + ".EXE\"\r\n";
    // Commands of 259 characters: a suite program that does not exist, and a utility path that does not.
    setup += "REGENTER=2,\"926\",\"C:\\" + std::string(246, 'P') + ".EXE /MENU\"\r\n";
    setup += "REGENTER=2,\"927\",\"C:\\" + std::string(241, 'U') + "\\Q_SUTY.DLL /U2\"\r\n";
    return setup;
}

// UTF-16LE bytes of a 7-bit text and its terminating zero character, in lower-case hexadecimal.
std::string Utf16Hex(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (char c : text + '\0') {
        hex += digits[(c >> 4) & 0xF];
        hex += digits[c & 0xF];
        hex += "00";
    }
    return hex;
}

// Index of the first line of the process equal to text, from position from on; -1 when none.
int IndexOf(const std::vector<std::string>& texts, const std::string& text, int from = 0)
{
    const auto at = std::find(texts.begin() + from, texts.end(), text);
    return at == texts.end() ? -1 : static_cast<int>(at - texts.begin());
}

class MenuCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnableLog();
        ResetLog();
        ASSERT_TRUE(m_calls.Hold());  // set: functions return at once
        ASSERT_TRUE(InstallTestDriver({kDriver, L"QSMENU", L"1234", L"", MenuSetup()}));
        ASSERT_TRUE(m_printer.Add(kPort, kDriver));
        m_frame = m_program.Start(L"/P \"Bench Menu\"");
        ASSERT_NE(m_frame, nullptr);
        m_calls.Clear();  // from here on only what the menu commands call
    }
    // A function a test held returns before the program is closed.
    void TearDown() override { SetEvent(m_calls.Hold()); }

    void Choose(UINT id) { PostMessageW(m_frame, WM_COMMAND, id, 0); }
    DWORD Pid() const { return m_program.Id(); }
    std::vector<std::string> Texts() const { return LogTextsOf(Pid()); }
    bool WaitFor(const std::string& line, DWORD timeoutMs = 10000) { return WaitForLogLine(Pid(), line, timeoutMs); }
    // Polls until the process has written the line count times.
    bool WaitForCount(const std::string& line, int count)
    {
        for (int attempt = 0; attempt < 400; ++attempt) {
            if (CountLogLines(Pid(), line) >= count) return true;
            Sleep(25);
        }
        return false;
    }
    std::vector<std::string> WaitForCall(const std::string& component) { return m_calls.WaitFor(component); }
    // True when the unit of the printer's semaphore is free: taken here and given back at once.
    static bool UnitFree()
    {
        UniqueKernelHandle semaphore(OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, kSemaphore));
        if (!semaphore || WaitForSingleObject(semaphore.get(), 0) != WAIT_OBJECT_0) return false;
        ReleaseSemaphore(semaphore.get(), 1, nullptr);
        return true;
    }

    // Ended in reverse order: the program closes before its printer is deleted and the recorders stop.
    RecordedKitCalls m_calls{L"qs_menu_calls.txt", kHoldEvent};
    TestPrinter m_printer{kPrinter};
    RunningInstance m_program;
    HWND m_frame = nullptr;
};

}  // namespace

TEST_F(MenuCommands, HeadCleaningRunsOnAWorkerWhileTheWindowAnswersAndASecondChoiceIsDropped)
{
    ResetEvent(m_calls.Hold());
    Choose(920);
    ASSERT_TRUE(WaitFor("Enter pfCleaningW"));
    // The window's thread is free while the export runs.
    DWORD_PTR result = 0;
    EXPECT_NE(SendMessageTimeoutW(m_frame, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 3000, &result), 0);
    Choose(920);
    ASSERT_TRUE(WaitForCount("Semaphore name : ORV_UtyCall_OBJ_Bench Menu", 2));
    ASSERT_TRUE(WaitFor("return utility executing"));  // the periodic check skips its work meanwhile
    EXPECT_GE(CountLogLines(Pid(), "Utility executing"), 1);
    SetEvent(m_calls.Hold());
    ASSERT_TRUE(WaitFor("Exit CUtyCall::UtyCallMain"));

    const std::vector<std::string> texts = Texts();
    int at = IndexOf(texts, "CMainFrame::OnUniAux : UtyCall Param : " + Narrow(DriverDirectory()) + "\\Q_SUTY.DLL /U2");
    ASSERT_GE(at, 0);
    for (const char* line :
         {"CUtyCall::StartUtyCall", "Semaphore name : ORV_UtyCall_OBJ_Bench Menu", "CUtyCall::UtyCallMain",
          "Enter pfCleaningW", "Exit pfCleaningW", "Exit CUtyCall::UtyCallMain"}) {
        at = IndexOf(texts, line, at);
        EXPECT_GE(at, 0) << line;
        if (at < 0) break;
    }
    EXPECT_EQ(CountLogLines(Pid(), "CUtyCall::UtyCallMain"), 1);
    EXPECT_EQ(ReadBytes(m_calls.Path()), "UtCleanHeadW\tBench Menu\n");
    EXPECT_TRUE(UnitFree());
}

TEST_F(MenuCommands, FunctionsThatDoNotRunAndMissingLibrariesLeaveTheUnitFree)
{
    Choose(921);  // /U4
    ASSERT_TRUE(WaitForCount("Exit CUtyCall::UtyCallMain", 1));
    Choose(922);  // /U99
    ASSERT_TRUE(WaitForCount("Exit CUtyCall::UtyCallMain", 2));
    Choose(923);  // no library there
    ASSERT_TRUE(WaitFor("Error LoadLibrary"));
    Choose(920);  // and the next function may start at once
    ASSERT_TRUE(WaitFor("Exit pfCleaningW"));
    EXPECT_EQ(CountLogLines(Pid(), "default"), 2);
    EXPECT_EQ(CountLogLines(Pid(), "Enter pfCleaningW"), 1);
    EXPECT_EQ(ReadBytes(m_calls.Path()), "UtCleanHeadW\tBench Menu\n");
    ASSERT_TRUE(WaitForCount("Exit CUtyCall::UtyCallMain", 3));
    EXPECT_TRUE(UnitFree());
}

TEST_F(MenuCommands, AnotherProcessHoldingTheUnitPausesThePrinterWatch)
{
    Choose(921);  // the runner has its semaphore from its first start on
    ASSERT_TRUE(WaitFor("Exit CUtyCall::UtyCallMain"));
    UniqueKernelHandle semaphore(OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, kSemaphore));
    ASSERT_TRUE(semaphore);
    ASSERT_EQ(WaitForSingleObject(semaphore.get(), 0), WAIT_OBJECT_0);

    Choose(920);  // dropped
    ASSERT_TRUE(WaitForCount("Semaphore name : ORV_UtyCall_OBJ_Bench Menu", 2));
    DeleteTestPrinter(kPrinter);
    ASSERT_TRUE(WaitFor("Utility executing"));
    ASSERT_TRUE(WaitFor("return utility executing"));
    EXPECT_FALSE(m_program.Wait(7000).finished);  // two checks later it still runs

    ReleaseSemaphore(semaphore.get(), 1, nullptr);
    EXPECT_TRUE(m_program.Wait(10000).finished);
    EXPECT_GE(CountLogLines(Pid(), "Post WM_CLOSE(1)"), 1);
    EXPECT_EQ(ReadBytes(m_calls.Path()).find("UtCleanHeadW"), std::string::npos);
}

TEST_F(MenuCommands, AFunctionInAnotherSessionDropsTheChoiceAndTheProgramsOwnOwnsTheMachineWideLock)
{
    // This process stands for another user's session running head cleaning on the same printer.
    UniqueKernelHandle otherSession(CreateMutexW(nullptr, TRUE, kMachineLock));
    ASSERT_TRUE(otherSession);
    Choose(920);
    ASSERT_TRUE(WaitFor("Utility executing in another session"));
    EXPECT_EQ(CountLogLines(Pid(), "Enter pfCleaningW"), 0);
    EXPECT_TRUE(UnitFree());  // the session's unit was given back
    ASSERT_TRUE(ReleaseMutex(otherSession.get()));

    // Now the program's own function owns the machine-wide lock while it runs, and lets it go after.
    ResetEvent(m_calls.Hold());
    Choose(920);
    ASSERT_TRUE(WaitFor("Enter pfCleaningW"));
    EXPECT_EQ(WaitForSingleObject(otherSession.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(m_calls.Hold());
    ASSERT_TRUE(WaitFor("Exit CUtyCall::UtyCallMain"));
    EXPECT_EQ(WaitForSingleObject(otherSession.get(), 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    ReleaseMutex(otherSession.get());
    EXPECT_EQ(ReadBytes(m_calls.Path()), "UtCleanHeadW\tBench Menu\n");
    EXPECT_EQ(CountLogLines(Pid(), "Machine-wide lock name : Global\\ORV_UtyCall_OBJ_Bench Menu"), 1);
}

TEST_F(MenuCommands, CloseDuringAFunctionEndsTheProcessOnlyAfterTheExportReturned)
{
    ResetEvent(m_calls.Hold());
    Choose(920);
    ASSERT_TRUE(WaitFor("Enter pfCleaningW"));
    PostMessageW(m_frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor("CMainFrame::CheckUtyCall"));
    EXPECT_FALSE(m_program.Wait(1500).finished);
    EXPECT_EQ(CountLogLines(Pid(), "CMainFrame::DestroyWindow"), 0);

    SetEvent(m_calls.Hold());
    ASSERT_TRUE(m_program.Wait(10000).finished);
    const std::vector<std::string> texts = Texts();
    const int exitExport = IndexOf(texts, "Exit pfCleaningW");
    const int exitWorker = IndexOf(texts, "Exit CUtyCall::UtyCallMain");
    const int cleanUp = IndexOf(texts, "CMainFrame::DestroyWindow");
    ASSERT_GE(exitExport, 0);
    EXPECT_LT(exitExport, exitWorker);
    EXPECT_LT(exitWorker, cleanUp);
    EXPECT_LT(IndexOf(texts, "WM_DESTROY"), exitExport);
}

TEST_F(MenuCommands, UtilityNamedInAnotherCaseIsNotAMaintenanceItem)
{
    Choose(924);
    ASSERT_TRUE(WaitFor("CMainFrame::OnUniAux : driver name : QS Menu Driver"));
    EXPECT_EQ(CountLogLines(Pid(), "CUtyCall::IsUtyCallMenu"), 1);
    EXPECT_EQ(CountLogLines(Pid(), "CUtyCall::StartUtyCall"), 0);
}

TEST_F(MenuCommands, ShellItemsSplitTargetAndParameters)
{
    struct Case {
        UINT id;
        const char* parameters;
    };
    for (const Case c : {Case{950, "/X one"}, Case{951, "/a /b"}}) {
        m_calls.Clear();
        Choose(c.id);
        const std::vector<std::string> call = WaitForCall("Q_S20RN1.EXE");
        ASSERT_GE(call.size(), 2u) << c.id;
        EXPECT_NE(call[1].find(c.parameters), std::string::npos) << call[1];
        std::string value;
        ASSERT_TRUE(FindLogValue(Pid(), "parameter", &value));
    }
    EXPECT_EQ(CountLogLines(Pid(), "ExeName : " + Narrow(DriverDirectory()) + "\\Q_S20RN1.EXE"), 2);
    EXPECT_EQ(CountLogLines(Pid(), "parameter : /X one"), 1);
    EXPECT_EQ(CountLogLines(Pid(), "parameter : /a /b"), 1);
}

TEST_F(MenuCommands, DriverUpdateOpensTheProgramInTheDriverUpdateFolder)
{
    Choose(930);
    const std::vector<std::string> call = WaitForCall("Q_SUPD.EXE");
    ASSERT_GE(call.size(), 2u);
    EXPECT_NE(call[1].find("/silent"), std::string::npos) << call[1];
    const std::string program = Narrow(DriverDirectory()) + "\\Q_SUPD.EXE";
    EXPECT_EQ(CountLogLines(Pid(), "DriverUpdate(Unicode)"), 1);
    EXPECT_EQ(CountLogLines(Pid(), "CmdLine : " + program + " /silent"), 1);
    EXPECT_EQ(CountLogLines(Pid(), "Driver update exe : " + program), 1);
    EXPECT_EQ(CountLogLines(Pid(), "Driver update param : /silent"), 1);

    // Spelled in another case it is no driver update: a suite program whose "%s" was never filled in.
    Choose(931);
    // The log's text mode turns the file's line feeds into line ends: the first line carries the label.
    ASSERT_TRUE(WaitFor("CMainFrame::OnUniAux : command line : /silent"));
    EXPECT_EQ(CountLogLines(Pid(), "DriverUpdate(Unicode)"), 1);
}

TEST_F(MenuCommands, SuiteProgramReceivesItsParameterFile)
{
    Choose(932);
    const std::vector<std::string> call = WaitForCall("Q_S20RN1.EXE");
    ASSERT_GE(call.size(), 7u);
    EXPECT_EQ(call[1].rfind("/FU \"", 0), 0u) << call[1];
    EXPECT_NE(call[1].find("\\Q_S"), std::string::npos) << call[1];
    EXPECT_EQ(call[2], Utf16Hex("/DETAILS\n/P \"Bench Menu\"\n/M \"1234\"\n/D \"QS Menu Driver\"\n/O \"USB015\""));
    EXPECT_EQ(call[3], "Bench Menu");
    EXPECT_EQ(call[4], "USB015");
    EXPECT_EQ(call[5], "1234");
    EXPECT_EQ(call[6], "QS Menu Driver");
    EXPECT_EQ(CountLogLines(Pid(), "CMainFrame::OnUniAux : port name : USB015"), 1);

    // Without a blank the command is the whole command line, and no file is written.
    m_calls.Clear();
    Choose(933);
    const std::vector<std::string> bare = WaitForCall("Q_S20RN1.EXE");
    ASSERT_GE(bare.size(), 3u);
    EXPECT_EQ(bare[1], "");
    EXPECT_EQ(bare[2], "");
    EXPECT_EQ(CountLogLines(Pid(), "CMainFrame::OnUniAux : command line : /DETAILS"), 1);
}

// Copies of the kit's stand-in program planted under the cut-path folder; all removed with the folder when the
// guard ends, however the test ends.
class PlantedPrograms {
public:
    PlantedPrograms() { m_ready = MakeFolder(kCutRoot) && MakeFolder(kCutFolder); }
    ~PlantedPrograms()
    {
        for (const auto& file : m_files) DeleteFileW(file.c_str());
        RemoveDirectoryW(kCutFolder);
        RemoveDirectoryW(kCutRoot);
    }
    PlantedPrograms(const PlantedPrograms&) = delete;
    PlantedPrograms& operator=(const PlantedPrograms&) = delete;
    bool Plant(const std::wstring& path)
    {
        m_files.push_back(path);
        return m_ready && CopyFileW(KitPath(L"Q_S20RN1.EXE").c_str(), path.c_str(), FALSE);
    }

private:
    static bool MakeFolder(const wchar_t* path)
    {
        return CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
    }
    bool m_ready = false;
    std::vector<std::wstring> m_files;
};

TEST_F(MenuCommands, ProgramPathWithABlankStartsOnlyTheProgramItNames)
{
    // "C:\QSCUT\Order Dir\Q_S20RN1.EXE" cut at its blank would be C:\QSCUT\Order, which the system completes to
    // Order.exe: as "C:\Program" before "Files\..." would be C:\Program.exe.
    const std::wstring named = std::wstring(kCutFolder) + L"\\Q_S20RN1.EXE";
    const std::wstring besideExe = std::wstring(kCutRoot) + L"\\Order.exe";
    const std::wstring besideBare = std::wstring(kCutRoot) + L"\\Order";
    const std::string kNotFound = "CMainFrame::OnUniAux : program not found, not started : C:\\QSCUT\\Order";
    struct Case {
        UINT id;
        std::vector<std::wstring> files;
        std::wstring started;  // the file that starts, quoted first on its command line; empty: nothing starts
    };
    const Case cases[] = {
        {925, {besideExe}, L""},                       // the named program is not installed
        {925, {besideExe, besideBare, named}, named},  // the longer name wins over a shorter one
        {928, {besideExe, named}, named.substr(0, named.size() - 4) + L".exe"},  // named without its extension
        {929, {besideExe}, L""},  // no blank, but a tab where the system would cut it: no file is named so
    };
    // The lines of the process's starts so far.
    const auto starts = [this] {
        std::vector<std::string> lines;
        for (const auto& text : Texts())
            if (text.rfind("CMainFrame::StartExe", 0) == 0) lines.push_back(text);
        return lines;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        SCOPED_TRACE(c.files.size());
        PlantedPrograms planted;
        for (const auto& file : c.files) ASSERT_TRUE(planted.Plant(file)) << Narrow(file);
        m_calls.Clear();
        const std::size_t startsBefore = starts().size();
        const auto notFound = [&] {
            int count = 0;
            for (const auto& text : Texts()) count += text.rfind(kNotFound, 0) == 0 ? 1 : 0;
            return count;
        };
        const int notFoundBefore = notFound();
        Choose(c.id);
        if (c.started.empty()) {
            EXPECT_TRUE(PollUntil(10000 * Slowdown(), [&] { return notFound() == notFoundBefore + 1; }));
            // Decided before any start: no process was created that could still record itself.
            EXPECT_EQ(starts().size(), startsBefore);
            EXPECT_EQ(ReadBytes(m_calls.Path()), "");
            continue;
        }
        const std::vector<std::string> call = WaitForCall("Q_S20RN1.EXE");
        if (call.size() < 3u) {
            ADD_FAILURE() << "the named program did not start; recorded: " << ReadBytes(m_calls.Path());
            continue;
        }
        EXPECT_EQ(call[1].rfind("/FU \"", 0), 0u) << call[1];
        EXPECT_EQ(call[2].rfind(Utf16Hex("/MENU\n").substr(0, 24), 0), 0u) << call[2];
        // The file started is the one quoted first on its command line.
        const std::vector<std::string> lines = starts();
        ASSERT_EQ(lines.size(), startsBefore + 1);
        EXPECT_EQ(lines.back().rfind("CMainFrame::StartExe : lpszCmdLine : \"" + Narrow(c.started) + "\" /FU \"", 0),
                  0u)
            << lines.back();
        EXPECT_EQ(ReadBytes(m_calls.Path()).find("Order"), std::string::npos);
    }
    EXPECT_TRUE(m_program.Running());
}

TEST_F(MenuCommands, ProgramGivenByFullPathWithoutItsExtensionStarts)
{
    struct Case {
        UINT id;
        const char* parameters;
    };
    CreateDirectoryW(L"C:\\QSPROG", nullptr);
    ASSERT_TRUE(CopyFileW(KitPath(L"Q_S20RN1.EXE").c_str(), L"C:\\QSPROG\\ORDER.EXE", FALSE));
    for (const Case c : {Case{937, "/MENU"}, Case{938, "/FILE=C:\\x"}, Case{939, "\\\\srv\\share"}}) {
        SCOPED_TRACE(c.parameters);
        m_calls.Clear();
        Choose(c.id);
        const std::vector<std::string> call = WaitForCall("ORDER.EXE");
        ASSERT_GE(call.size(), 3u);
        EXPECT_EQ(call[1].rfind("/FU \"", 0), 0u) << call[1];
        const std::string firstLine = std::string(c.parameters) + "\n";
        EXPECT_EQ(call[2].rfind(Utf16Hex(firstLine).substr(0, 4 * firstLine.size()), 0), 0u) << call[2];
    }
    DeleteFileW(L"C:\\QSPROG\\ORDER.EXE");
    RemoveDirectoryW(L"C:\\QSPROG");
}

TEST_F(MenuCommands, CommandsTooLongToRunAreDroppedWithTheirReason)
{
    // The update's folder is the driver folder with its backslash; "%s" makes way for it.
    const std::size_t updateLength =
        DriverDirectory().size() + 1 + std::string("Q_SUPD.EXE /").size() + kOverlongUpdateArguments;
    Choose(935);
    EXPECT_TRUE(WaitFor("DriverUpdate : command line too long, not started : " + std::to_string(updateLength)));
    Choose(936);
    EXPECT_TRUE(WaitFor("CMainFrame::OnUniAux : command line too long, not started : 607"));
    for (const auto& text : Texts()) EXPECT_EQ(text.rfind("CMainFrame::StartExe", 0), std::string::npos) << text;
    EXPECT_EQ(ReadBytes(m_calls.Path()), "");
    EXPECT_TRUE(m_program.Running());
}

TEST_F(MenuCommands, CommandsOfTheFullLengthHaveADefinedOutcome)
{
    Choose(926);  // a suite program that is not there: nothing starts, and no parameter file is written for it
    ASSERT_TRUE(
        WaitFor("CMainFrame::OnUniAux : program not found, not started : C:\\" + std::string(246, 'P') + ".EXE /MENU"));
    Choose(927);  // a maintenance item whose library is not there
    ASSERT_TRUE(WaitFor("Error LoadLibrary"));
    EXPECT_EQ(ReadBytes(m_calls.Path()), "");
    EXPECT_TRUE(m_program.Running());
    EXPECT_TRUE(UnitFree());
}

TEST_F(MenuCommands, EmptyOrUnknownCommandsDoNothing)
{
    for (UINT id : {934u, 960u, 999u}) Choose(id);
    ASSERT_TRUE(WaitForCount("CMainFrame::OnAux : Param : ", 3));
    Sleep(300);
    EXPECT_EQ(CountLogLines(Pid(), "over ID:950 param"), 0);
    EXPECT_EQ(CountLogLines(Pid(), "CUtyCall::IsUtyCallMenu"), 0);
    EXPECT_EQ(ReadBytes(m_calls.Path()), "");
    EXPECT_TRUE(m_program.Running());
}

TEST_F(MenuCommands, ItemChosenWhileAnErrorBoxIsOpenUsesTheSetupDataOfItsOwnMoment)
{
    const std::wstring setupData = DriverDirectory() + L"\\QSMENU.INF";
    const std::string installed = ReadBytes(setupData);
    Sleep(2300);  // long enough unchanged for the program to trust the file's identity
    // The status window cannot open: its error box runs a modal loop that dispatches the frame's messages.
    const std::wstring program = DriverDirectory() + L"\\Q_S20RN1.EXE";
    const std::wstring aside = program + L".aside";
    ASSERT_TRUE(MoveFileExW(program.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING));
    Choose(900);
    HWND box = PollUntil(10000 * Slowdown(), [] { return FindWindowW(L"#32770", L"KOLBA Lumetra 3"); });
    MoveFileExW(aside.c_str(), program.c_str(), MOVEFILE_REPLACE_EXISTING);
    ASSERT_NE(box, nullptr);

    // A driver update changes the item's command while the box is open; then the item is chosen.
    std::string updated = installed;
    const std::size_t at = updated.find(std::string(246, 'P'));
    ASSERT_NE(at, std::string::npos);
    updated.replace(at, 246, std::string(246, 'Q'));
    ASSERT_TRUE(WriteBytes(setupData, updated));
    Choose(926);
    EXPECT_TRUE(WaitFor("CMainFrame::OnAux : Param : C:\\" + std::string(246, 'Q') + ".EXE /MENU"));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(m_program.Running());
}
