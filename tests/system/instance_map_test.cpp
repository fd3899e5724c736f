// Several starts of the real program for one printer, observed through the log and through the shared
// instance map, which the test opens, reads and writes as another program of the suite would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/unique_handle.h"
#include "config/printer_records.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/printers.h"
#include "support/process.h"
#include "support/program_log.h"
#include "support/text.h"

using namespace testenv;

namespace {

constexpr const wchar_t* kPrinter = L"Bench Map P1";
constexpr const wchar_t* kArgs = L"/P \"Bench Map P1\" /D \"QS Bench Driver\" /O \"USB041\" /M \"1234\"";
constexpr const wchar_t* kMapDriver = L"QS Bench MapDriver";
constexpr const wchar_t* kMapPrinter = L"Bench Map P2";

// The layout every program of the suite relies on.
constexpr std::size_t kRec = 1054;
constexpr std::size_t kRecords = 500;
constexpr std::size_t kSel0 = 1046;
constexpr std::size_t kSel3 = 1050;

std::uint32_t SlotOf(HWND window)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

// The default map, held open by the test so that its contents outlive the programs.
class MapProbe {
public:
    // Opens the map, or creates it with its end marker in record 0 when no program holds it.
    bool Hold()
    {
        m_map.reset(
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kRec * kRecords, L"OrvV5MapFile_Ink"));
        if (!m_map) return false;
        const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
        m_view.reset(MapViewOfFile(m_map.get(), FILE_MAP_ALL_ACCESS, 0, 0, kRec * kRecords));
        if (!m_view) return false;
        if (!existed) SetUnit(0, 0, 0x00FF);
        return true;
    }

    std::uint16_t Unit(std::size_t index, std::size_t offset) const
    {
        const std::uint8_t* p = Bytes() + index * kRec + offset;
        return static_cast<std::uint16_t>(p[0] | p[1] << 8);
    }
    void SetUnit(std::size_t index, std::size_t offset, std::uint16_t v)
    {
        std::uint8_t* p = Bytes() + index * kRec + offset;
        p[0] = static_cast<std::uint8_t>(v & 0xFF);
        p[1] = static_cast<std::uint8_t>(v >> 8);
    }
    std::uint32_t Slot(std::size_t index, std::size_t offset) const
    {
        return static_cast<std::uint32_t>(Unit(index, offset)) | static_cast<std::uint32_t>(Unit(index, offset + 2))
                                                                     << 16;
    }
    void SetSlot(std::size_t index, std::size_t offset, std::uint32_t v)
    {
        SetUnit(index, offset, static_cast<std::uint16_t>(v & 0xFFFF));
        SetUnit(index, offset + 2, static_cast<std::uint16_t>(v >> 16));
    }
    std::wstring Key(std::size_t index) const
    {
        std::wstring key;
        for (std::size_t i = 0; i < 520 && Unit(index, 2 * i) != 0; ++i)
            key.push_back(static_cast<wchar_t>(Unit(index, 2 * i)));
        return key;
    }

    long EndMarker() const
    {
        for (std::size_t i = 0; i < kRecords; ++i)
            if (Unit(i, 0) == 0x00FF) return static_cast<long>(i);
        return -1;
    }
    // The record in use for the key, before the end marker; -1 when there is none.
    long Find(const std::wstring& key) const
    {
        for (std::size_t i = 0; i < kRecords && Unit(i, 0) != 0x00FF; ++i)
            if (Unit(i, 0) != 0 && Key(i) == key) return static_cast<long>(i);
        return -1;
    }
    // Claims a record at the end, as another program would; -1 when the table is full.
    long Add(const std::wstring& key, std::uint32_t sel0, std::uint32_t sel3)
    {
        const long end = EndMarker();
        if (end < 0 || end + 1 >= static_cast<long>(kRecords)) return -1;
        const auto index = static_cast<std::size_t>(end);
        SetUnit(index + 1, 0, 0x00FF);
        for (std::size_t i = 0; i <= key.size(); ++i)
            SetUnit(index, 2 * i, i < key.size() ? static_cast<std::uint16_t>(key[i]) : 0);
        SetUnit(index, 1040, 0);
        SetSlot(index, 1042, 0);
        SetSlot(index, kSel0, sel0);
        SetSlot(index, kSel3, sel3);
        return end;
    }
    // How many records in use hold the key.
    int Count(const std::wstring& key) const
    {
        int n = 0;
        for (std::size_t i = 0; i < kRecords && Unit(i, 0) != 0x00FF; ++i)
            if (Unit(i, 0) != 0 && Key(i) == key) ++n;
        return n;
    }
    std::vector<std::uint8_t> Snapshot() const { return {Bytes(), Bytes() + kRec * kRecords}; }
    void Restore(const std::vector<std::uint8_t>& bytes) { std::memcpy(Bytes(), bytes.data(), bytes.size()); }

private:
    std::uint8_t* Bytes() const { return static_cast<std::uint8_t*>(m_view.get()); }

    UniqueKernelHandle m_map;
    UniqueMapView m_view;
};

// The lines follow one another in the process's log.
::testing::AssertionResult HasRun(DWORD pid, const std::vector<std::string>& run)
{
    const std::vector<std::string> texts = LogTextsOf(pid);
    if (std::search(texts.begin(), texts.end(), run.begin(), run.end()) != texts.end())
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "log of " << pid << ":";
    for (const auto& t : texts) failure << "\n  " << t;
    return failure;
}

bool CloseAndWait(Process& process, HWND frame)
{
    PostMessageW(frame, WM_CLOSE, 0, 0);
    return process.Wait(10000).finished;
}

// How many monitoring records name the printer.
int RecordsNamed(const std::wstring& printer)
{
    UniqueRegKey target;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRecordsByPrinterKey, 0, KEY_READ, target.put()) != ERROR_SUCCESS) return 0;
    int n = 0;
    wchar_t sub[260];
    for (DWORD i = 0;; ++i) {
        DWORD length = 260;
        if (RegEnumKeyExW(target.get(), i, sub, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        wchar_t name[260] = {};
        DWORD size = sizeof name - sizeof(wchar_t);
        if (RegGetValueW(target.get(), sub, L"Name", RRF_RT_REG_SZ, nullptr, name, &size) == ERROR_SUCCESS &&
            lstrcmpiW(name, printer.c_str()) == 0)
            ++n;
    }
    return n;
}

// Starts count programs at once with the arguments.
std::vector<std::unique_ptr<Process>> StartTogether(const std::wstring& arguments, int count)
{
    std::vector<std::unique_ptr<Process>> started;
    for (int i = 0; i < count; ++i) {
        started.push_back(std::make_unique<Process>());
        // One that Wine refused even when tried again (Start says so) never ran, so it has no last line to
        // wait for; the storm goes on with the others.
        if (!started.back()->Start(ProgramPath(), arguments)) started.pop_back();
    }
    return started;
}

// Waits until at most one of the processes still runs and that one has finished its start; the survivor or
// null. Processes that end after handing over do so within a few seconds of their start.
Process* WaitForOneSurvivor(std::vector<std::unique_ptr<Process>>& processes)
{
    const ULONGLONG deadline = GetTickCount64() + 60000;
    for (;;) {
        std::vector<Process*> running;
        for (auto& p : processes)
            if (p->Running()) running.push_back(p.get());
        if (running.size() == 1 && CountLogLines(running[0]->Id(), "MainFrame.StartUp() : Result : 1") == 1) {
            bool othersDone = true;  // every other one has written its last line
            for (auto& p : processes)
                if (p.get() != running[0] && CountLogLines(p->Id(), "***** LOG END ******") != 1) othersDone = false;
            if (othersDone) return running[0];
        }
        if (running.empty() || GetTickCount64() >= deadline) return nullptr;
        Sleep(100);
    }
}

// What each process of a storm did last, for a storm that left no single survivor: running or not, and its last
// log line.
std::string StormState(const std::vector<std::unique_ptr<Process>>& processes)
{
    std::string state;
    for (const auto& p : processes) {
        const std::vector<std::string> texts = LogTextsOf(p->Id());
        state += "\n  " + std::to_string(p->Id()) + (p->Running() ? " running: " : " ended: ") +
                 (texts.empty() ? std::string("(no line)") : texts.back());
    }
    return state;
}

HWND MessageOnlyWindow()
{
    return CreateWindowExW(0, L"STATIC", L"other program", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

class InstanceMapSystem : public ::testing::Test {
protected:
    // A run that was cut short may have left the printers behind.
    static void SetUpTestSuite()
    {
        TearDownTestSuite();
        ASSERT_TRUE(AddTestPrinter(kPrinter, L"USB041"));
        ASSERT_TRUE(InstallTestDriver({kMapDriver, L"QSMAPSYS", L"1234", L"",
                                       "REGENTER=1,\"InstallPath\",DRIVERDIR\r\n"
                                       "REGENTER=1,\"Profile\",DRIVERDIR+\"\\QSMODEL.INI\"\r\n"
                                       "REGENTER=1,\"MapFileName\",\"QsBenchMap\"\r\n"}));
        ASSERT_TRUE(AddTestPrinter(kMapPrinter, L"USB042", kMapDriver));
    }
    static void TearDownTestSuite()
    {
        DeleteTestPrinter(kPrinter);
        DeleteTestPrinter(kMapPrinter);
    }
    void SetUp() override
    {
        EnableLog();
        ResetLog();
    }
};

}  // namespace

TEST_F(InstanceMapSystem, SecondStartHandsOverRemoveModeClosesAndANewStartRegistersAgain)
{
    Process first;
    const HWND frame = StartRunningInstance(first, kArgs);
    ASSERT_NE(frame, nullptr);
    const std::vector<std::string> registered = {"CMainFrame::DuplicationChk : start",
                                                 "enter : MultiExecuteCheck",
                                                 "enter : MultiExecuteCheck",
                                                 "enter : CheckMapPrinter",
                                                 "exit : CheckMapPrinter(0)[3]",
                                                 "exit  : MultiExecuteCheck",
                                                 "exit : MultiExecuteCheck",
                                                 "result : 0",
                                                 "enter : SethWindow",
                                                 "enter : SethWindowSub",
                                                 "MapName : OrvV5MapFile_Ink",
                                                 "PrnName : Bench Map P1",
                                                 "PortName : USB041",
                                                 "hWnd : " + std::to_string(static_cast<int>(SlotOf(frame))),
                                                 "AppSel : 3",
                                                 "exit : SethWindow : 0",
                                                 "CMainFrame::DuplicationChk : end"};
    EXPECT_TRUE(HasRun(first.Id(), registered));

    MapProbe map;
    ASSERT_TRUE(map.Hold());
    const long index = map.Find(kPrinter);
    ASSERT_GE(index, 0);
    EXPECT_EQ(map.Slot(static_cast<std::size_t>(index), kSel3), SlotOf(frame));

    // A second start hands over to the running instance and ends.
    const RunResult second = RunProgram(kArgs, 20000);
    ASSERT_TRUE(second.finished);
    const std::vector<std::string> handedOver = {
        "CMainFrame::DuplicationChk : start", "enter : MultiExecuteCheck",
        "enter : MultiExecuteCheck",          "enter : CheckMapPrinter",
        "exit : CheckMapPrinter(1)",          "exit  : MultiExecuteCheck",
        "exit : MultiExecuteCheck",           "result : 1",
        "CMainFrame::DuplicationChk : end2",  "MainFrame.StartUp() : Result : 0"};
    EXPECT_TRUE(HasRun(second.processId, handedOver));
    EXPECT_EQ(CountLogLines(second.processId, "Post WM_CLOSE"), 0);
    EXPECT_EQ(CountLogLines(second.processId, "enter : SethWindow"), 0);
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_EQ(map.Slot(static_cast<std::size_t>(index), kSel3), SlotOf(frame));

    // A start in remove mode closes the running instance and ends too.
    const RunResult remover = RunProgram(std::wstring(kArgs) + L" /R", 20000);
    ASSERT_TRUE(remover.finished);
    EXPECT_TRUE(
        HasRun(remover.processId, {"exit : CheckMapPrinter(1)", "exit  : MultiExecuteCheck", "exit : MultiExecuteCheck",
                                   "result : 1", "Post WM_CLOSE", "CMainFrame::DuplicationChk : end2"}));
    ASSERT_TRUE(first.Wait(10000).finished);
    EXPECT_TRUE(HasRun(first.Id(), {"WM_CLOSE", "WM_DESTROY"}));
    EXPECT_EQ(map.Unit(static_cast<std::size_t>(index), 0), 0u);  // released: the record is free
    EXPECT_EQ(map.Slot(static_cast<std::size_t>(index), kSel3), 0u);

    // Nothing holds the printer any more: a new start registers again, in the released record.
    Process again;
    const HWND frame2 = StartRunningInstance(again, kArgs);
    ASSERT_NE(frame2, nullptr);
    EXPECT_EQ(CountLogLines(again.Id(), "exit : CheckMapPrinter(0)[3]"), 1);
    EXPECT_EQ(map.Find(kPrinter), index);
    EXPECT_EQ(map.Slot(static_cast<std::size_t>(index), kSel3), SlotOf(frame2));
    ASSERT_TRUE(CloseAndWait(again, frame2));
    EXPECT_EQ(map.Find(kPrinter), -1);
}

TEST_F(InstanceMapSystem, RemoveModeAloneClaimsAndReleasesItsRecord)
{
    MapProbe map;
    ASSERT_TRUE(map.Hold());
    const long end = map.EndMarker();
    ASSERT_GE(end, 0);
    ASSERT_EQ(map.Find(kPrinter), -1);

    const RunResult result = RunProgram(std::wstring(kArgs) + L" /R", 20000);
    ASSERT_TRUE(result.finished);
    EXPECT_TRUE(HasRun(result.processId, {"exit : CheckMapPrinter(0)[3]", "exit  : MultiExecuteCheck",
                                          "exit : MultiExecuteCheck", "result : 0", "enter : SethWindow"}));
    EXPECT_TRUE(HasRun(result.processId, {"exit : SethWindow : 0", "CMainFrame::DuplicationChk : end",
                                          "MainFrame.StartUp() : Result : 0"}));
    // Claimed at the end, then freed: the table grew by one free record.
    EXPECT_EQ(map.Unit(static_cast<std::size_t>(end), 0), 0u);
    EXPECT_EQ(map.EndMarker(), end + 1);
    EXPECT_EQ(map.Find(kPrinter), -1);
}

TEST_F(InstanceMapSystem, StaleSlotIsTakenOverAndAnotherProgramsSlotKeepsTheRecord)
{
    MapProbe map;
    ASSERT_TRUE(map.Hold());
    // What an instance that ended without releasing leaves behind: a window that no longer exists.
    const HWND dead = MessageOnlyWindow();
    ASSERT_NE(dead, nullptr);
    const std::uint32_t deadSlot = SlotOf(dead);
    DestroyWindow(dead);
    const HWND otherProgram = MessageOnlyWindow();
    ASSERT_NE(otherProgram, nullptr);
    const long index = map.Add(kPrinter, SlotOf(otherProgram), deadSlot);
    ASSERT_GE(index, 0);
    const auto at = static_cast<std::size_t>(index);

    // Each start takes the slot, and its end leaves the record to the other program.
    for (const char* taken : {"exit : CheckMapPrinter(0)[2]", "exit : CheckMapPrinter(0)[1]"}) {
        Process program;
        const HWND frame = StartRunningInstance(program, kArgs);
        ASSERT_NE(frame, nullptr) << taken;
        EXPECT_EQ(CountLogLines(program.Id(), taken), 1);
        EXPECT_EQ(map.Slot(at, kSel3), SlotOf(frame)) << taken;
        ASSERT_TRUE(CloseAndWait(program, frame)) << taken;
        EXPECT_EQ(map.Key(at), kPrinter) << taken;
        EXPECT_EQ(map.Slot(at, kSel3), 0u) << taken;
        EXPECT_EQ(map.Slot(at, kSel0), SlotOf(otherProgram)) << taken;
    }

    map.SetUnit(at, 0, 0);  // the other program lets go
    DestroyWindow(otherProgram);
}

TEST_F(InstanceMapSystem, FullTableShowsTheMessageBoxAndEnds)
{
    MapProbe map;
    ASSERT_TRUE(map.Hold());
    const std::vector<std::uint8_t> saved = map.Snapshot();
    for (long added = 0; added >= 0;) added = map.Add(L"Other " + std::to_wstring(map.EndMarker()), 0, 0);
    ASSERT_EQ(map.EndMarker(), 499);
    const std::vector<std::uint8_t> full = map.Snapshot();

    Process program;
    ASSERT_TRUE(program.Start(ProgramPath(), kArgs));
    HWND box = nullptr;
    const ULONGLONG deadline = GetTickCount64() + 15000;
    while (box == nullptr && GetTickCount64() < deadline) {
        HWND candidate = FindWindowW(L"#32770", L"KOLBA Lumetra 3");
        DWORD pid = 0;
        if (candidate != nullptr) GetWindowThreadProcessId(candidate, &pid);
        if (pid == program.Id()) box = candidate;
        if (box == nullptr) Sleep(50);
    }
    ASSERT_NE(box, nullptr);
    wchar_t text[128] = {};
    GetWindowTextW(GetDlgItem(box, 0xFFFF), text, 128);
    EXPECT_STREQ(text, L"Insufficient memory.");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(program.Wait(10000).finished);

    EXPECT_TRUE(
        HasRun(program.Id(), {"enter : CheckMapPrinter", "exit  : MultiExecuteCheck", "exit : MultiExecuteCheck",
                              "result : 2", "CMainFrame::DuplicationChk : end2", "MainFrame.StartUp() : Result : 0"}));
    EXPECT_TRUE(map.Snapshot() == full);  // nothing was claimed
    map.Restore(saved);
}

TEST_F(InstanceMapSystem, SimultaneousStartsLeaveOneInstance)
{
    Process a;
    Process b;
    ASSERT_TRUE(a.Start(ProgramPath(), kArgs));
    ASSERT_TRUE(b.Start(ProgramPath(), kArgs));
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (a.Running() && b.Running() && GetTickCount64() < deadline) Sleep(50);
    const bool aRuns = a.Running();
    ASSERT_NE(aRuns, b.Running());
    Process& survivor = aRuns ? a : b;
    Process& ended = aRuns ? b : a;
    EXPECT_EQ(CountLogLines(ended.Id(), "CMainFrame::DuplicationChk : end2"), 1);
    ASSERT_TRUE(WaitForLogLine(survivor.Id(), "CMainFrame::DuplicationChk : end", 10000));
    const HWND frame = FindFrameWindow(survivor.Id());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(CloseAndWait(survivor, frame));
}

TEST_F(InstanceMapSystem, StartStormForOnePrinterLeavesOneInstanceOneRecordOneMonitoringRecord)
{
    MapProbe map;
    ASSERT_TRUE(map.Hold());
    DeleteRegTree(kRecordsByPrinterKey);
    for (int round = 0; round < 20; ++round) {
        ResetLog();
        std::vector<std::unique_ptr<Process>> storm = StartTogether(kArgs, 20);
        Process* survivor = WaitForOneSurvivor(storm);
        ASSERT_NE(survivor, nullptr) << "round " << round << StormState(storm);
        EXPECT_EQ(map.Count(kPrinter), 1) << "round " << round;
        EXPECT_EQ(RecordsNamed(kPrinter), 1) << "round " << round;
        const HWND frame = FindFrameWindow(survivor->Id());
        ASSERT_NE(frame, nullptr) << "round " << round;
        ASSERT_TRUE(CloseAndWait(*survivor, frame)) << "round " << round;
        EXPECT_EQ(map.Count(kPrinter), 0) << "round " << round;
    }
}

TEST_F(InstanceMapSystem, StartStormOverFourPrintersLeavesOneInstanceEach)
{
    MapProbe map;
    ASSERT_TRUE(map.Hold());
    const std::wstring printers[] = {kPrinter, L"Bench Storm 2", L"Bench Storm 3", L"Bench Storm 4"};
    const std::wstring ports[] = {L"USB041", L"USB052", L"USB053", L"USB054"};
    for (int p = 1; p < 4; ++p) ASSERT_TRUE(AddTestPrinter(printers[p], ports[p]));
    std::vector<std::vector<std::unique_ptr<Process>>> storms;
    for (int p = 0; p < 4; ++p)
        storms.push_back(StartTogether(
            L"/P \"" + printers[p] + L"\" /D \"QS Bench Driver\" /O \"" + ports[p] + L"\" /M \"1234\"", 5));
    for (int p = 0; p < 4; ++p) {
        Process* survivor = WaitForOneSurvivor(storms[static_cast<std::size_t>(p)]);
        ASSERT_NE(survivor, nullptr) << Narrow(printers[p]) << StormState(storms[static_cast<std::size_t>(p)]);
        EXPECT_EQ(map.Count(printers[p]), 1) << Narrow(printers[p]);
        EXPECT_EQ(RecordsNamed(printers[p]), 1) << Narrow(printers[p]);
    }
    for (int p = 0; p < 4; ++p) {
        for (auto& process : storms[static_cast<std::size_t>(p)]) {
            if (const HWND frame = FindFrameWindow(process->Id())) {
                EXPECT_TRUE(CloseAndWait(*process, frame));
            }
        }
        if (p > 0) DeleteTestPrinter(printers[p]);
    }
}

TEST_F(InstanceMapSystem, StartWaitsWhileAnotherProcessHoldsTheMapLock)
{
    UniqueKernelHandle lock(CreateMutexW(nullptr, FALSE, L"Q_S40IC_InstanceMapLock"));
    ASSERT_TRUE(lock);
    ASSERT_EQ(WaitForSingleObject(lock.get(), 0), WAIT_OBJECT_0);
    Process program;
    ASSERT_TRUE(program.Start(ProgramPath(), kArgs));
    ASSERT_TRUE(WaitForLogLine(program.Id(), "CMainFrame::DuplicationChk : start", 10000));
    Sleep(1500);
    EXPECT_EQ(CountLogLines(program.Id(), "enter : CheckMapPrinter"), 0);  // still waiting for the lock
    ReleaseMutex(lock.get());
    ASSERT_TRUE(WaitForLogLine(program.Id(), "MainFrame.StartUp() : Result : 1", 10000));
    EXPECT_EQ(CountLogLines(program.Id(), "Instance map lock not acquired"), 0);
    const HWND frame = FindFrameWindow(program.Id());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(CloseAndWait(program, frame));
}

TEST_F(InstanceMapSystem, DriverNamedMapIsUsedForItsPrinters)
{
    MapProbe defaultMap;
    ASSERT_TRUE(defaultMap.Hold());
    Process program;
    const HWND frame =
        StartRunningInstance(program, L"/P \"Bench Map P2\" /D \"QS Bench MapDriver\" /O \"USB042\" /M \"1234\"");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(CountLogLines(program.Id(), "MapName : QsBenchMap"), 1);
    EXPECT_EQ(CountLogLines(program.Id(), "exit : SethWindow : 0"), 1);
    UniqueKernelHandle own(OpenFileMappingW(FILE_MAP_READ, FALSE, L"QsBenchMap"));
    EXPECT_TRUE(own);
    EXPECT_EQ(defaultMap.Find(kMapPrinter), -1);
    ASSERT_TRUE(CloseAndWait(program, frame));
}

TEST_F(InstanceMapSystem, RemoveModeThatCannotAskForTheDriversOwnMapSaysItFoundNothing)
{
    // The instance is in the map its driver's setup data names; an uninstaller has stopped the spooler, so the
    // remover can only search the default map.
    Process running;
    const HWND frame =
        StartRunningInstance(running, L"/P \"Bench Map P2\" /D \"QS Bench MapDriver\" /O \"USB042\" /M \"1234\"");
    ASSERT_NE(frame, nullptr);
    RunResult remover;
    {
        const SpoolerDown spooler(L"Q_S40IC.EXE");  // for processes started from now on
        remover = RunProgram(L"/P \"Bench Map P2\" /R", 90000);
    }
    ASSERT_TRUE(remover.finished);
    EXPECT_TRUE(HasRun(remover.processId, {"MapName : OrvV5MapFile_Ink"}));
    EXPECT_TRUE(HasRun(remover.processId,
                       {"Remove ended : printer not found in the default map; its driver's own map could not be asked",
                        "MainFrame.StartUp() : Result : 0"}));
    // Not success: the instance it could not look for still runs, holding its driver's files.
    EXPECT_EQ(remover.exitCode, 1u);
    EXPECT_EQ(CountLogLines(remover.processId, "Post WM_CLOSE"), 0);
    EXPECT_TRUE(running.Running());
    ASSERT_TRUE(CloseAndWait(running, frame));

    // The spooler answers, but a driver update has just cut the setup data to nothing: remove mode waits for no
    // setup data, and what it could not read names no map.
    Process again;
    const HWND againFrame =
        StartRunningInstance(again, L"/P \"Bench Map P2\" /D \"QS Bench MapDriver\" /O \"USB042\" /M \"1234\"");
    ASSERT_NE(againFrame, nullptr);
    const std::wstring setupData = DriverDirectory() + L"\\QSMAPSYS.INF";
    const std::string whole = ReadBytes(setupData);
    ASSERT_TRUE(WriteBytes(setupData, ""));
    const RunResult cut = RunProgram(L"/P \"Bench Map P2\" /R", 20000);
    ASSERT_TRUE(WriteBytes(setupData, whole));
    ASSERT_TRUE(cut.finished);
    EXPECT_TRUE(HasRun(cut.processId, {"Remove ended : printer not found in the default map; its driver's own map "
                                       "could not be asked"}));
    EXPECT_EQ(cut.exitCode, 1u);
    EXPECT_TRUE(again.Running());
    ASSERT_TRUE(CloseAndWait(again, againFrame));

    // A remover that names a port alone, with the spooler stopped: such a copy lives in the default map only,
    // which was searched, so nothing is left unconfirmed.
    {
        const SpoolerDown spooler(L"Q_S40IC.EXE");
        const RunResult byPort = RunProgram(L"/O \"USB099\" /R", 90000);
        ASSERT_TRUE(byPort.finished);
        EXPECT_EQ(byPort.exitCode, 0u);
    }

    // With nothing of the printer's running, a remover that could ask the driver ends as ever.
    const RunResult asked = RunProgram(L"/P \"Bench Map P2\" /R", 20000);
    ASSERT_TRUE(asked.finished);
    EXPECT_TRUE(HasRun(asked.processId, {"MapName : QsBenchMap"}));
    EXPECT_EQ(asked.exitCode, 0u);
}
