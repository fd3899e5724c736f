// The maintenance runner: its pure command and name rules, and the runner itself with the kit's utility
// library, its calls file and its hold event.
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "base/library_load.h"
#include "support/kit_calls.h"
#include "support/paths.h"
#include "support/process.h"
#include "support/text.h"
#include "utility/uty_call.h"
#include "utility/uty_command.h"

using namespace testenv;

TEST(UtyCommand, SemaphoreNameTurnsBackslashesIntoSlashesAndNeverCutsTheName)
{
    wchar_t name[260];
    ASSERT_TRUE(BuildUtySemaphoreName(L"\\\\server\\printer", name, 260));
    EXPECT_STREQ(name, L"ORV_UtyCall_OBJ_//server/printer");

    const std::wstring fits(243, L'p');  // 16 + 243 characters + terminator = 260
    ASSERT_TRUE(BuildUtySemaphoreName(fits.c_str(), name, 260));
    EXPECT_EQ(std::wstring(name), L"ORV_UtyCall_OBJ_" + fits);
    const std::wstring tooLong(244, L'p');
    EXPECT_FALSE(BuildUtySemaphoreName(tooLong.c_str(), name, 260));
    EXPECT_STREQ(name, L"");

    // The machine-wide one: the same in the global namespace, never cut either.
    ASSERT_TRUE(BuildMachineUtyLockName(L"\\\\server\\printer", name, 260));
    EXPECT_STREQ(name, L"Global\\ORV_UtyCall_OBJ_//server/printer");
    const std::wstring fitsGlobally(236, L'p');  // 7 + 16 + 236 + terminator = 260
    ASSERT_TRUE(BuildMachineUtyLockName(fitsGlobally.c_str(), name, 260));
    EXPECT_EQ(std::wstring(name), L"Global\\ORV_UtyCall_OBJ_" + fitsGlobally);
    EXPECT_FALSE(BuildMachineUtyLockName(std::wstring(237, L'p').c_str(), name, 260));
    EXPECT_STREQ(name, L"");
}

TEST(UtyCommand, CommandTextSplitsAtTheFirstSwitchAndReadsTheNumberAsWcstolDoes)
{
    struct Case {
        const wchar_t* command;
        UtyCommandResult result;
        const wchar_t* path;
        int number;
    };
    const Case cases[] = {
        {L"C:\\Drv\\UTIL.DLL /U2", UtyCommandResult::Ok, L"C:\\Drv\\UTIL.DLL", 2},
        {L"C:\\Drv\\UTIL.DLL /U11 extra", UtyCommandResult::Ok, L"C:\\Drv\\UTIL.DLL", 11},
        {L"C:\\Drv\\UTIL.DLL /U", UtyCommandResult::Ok, L"C:\\Drv\\UTIL.DLL", 0},
        {L"C:\\Drv\\UTIL.DLL /Uabc", UtyCommandResult::Ok, L"C:\\Drv\\UTIL.DLL", 0},
        {L"C:\\Drv\\UTIL.DLL /U  -3", UtyCommandResult::Ok, L"C:\\Drv\\UTIL.DLL", -3},
        {L"C:\\Drv\\UTIL.DLL /U+7x", UtyCommandResult::Ok, L"C:\\Drv\\UTIL.DLL", 7},
        {L"C:\\Drv\\UTIL.DLL /U99999999999999", UtyCommandResult::Ok, L"C:\\Drv\\UTIL.DLL", INT_MAX},
        {L"C:\\Drv\\UTIL.DLL /U-99999999999999", UtyCommandResult::Ok, L"C:\\Drv\\UTIL.DLL", INT_MIN},
        {L"A /U1 /U2", UtyCommandResult::Ok, L"A", 1},
        {L" /U2", UtyCommandResult::Ok, L"", 2},
        {L"C:\\Drv\\UTIL.DLL/U2", UtyCommandResult::NoSwitch, L"", 0},
        {L"C:\\Drv\\UTIL.DLL /u2", UtyCommandResult::NoSwitch, L"", 0},
        {L"", UtyCommandResult::NoSwitch, L"", 0},
    };
    for (const auto& c : cases) {
        wchar_t path[260] = L"stale";
        int number = 0;
        EXPECT_EQ(ParseUtyCommand(c.command, path, 260, &number), c.result) << Narrow(c.command);
        EXPECT_STREQ(path, c.path) << Narrow(c.command);
        EXPECT_EQ(number, c.number) << Narrow(c.command);
    }
    const std::wstring longPath = std::wstring(260, L'x') + L" /U2";
    wchar_t path[260];
    int number = 0;
    EXPECT_EQ(ParseUtyCommand(longPath.c_str(), path, 260, &number), UtyCommandResult::PathTooLong);
    EXPECT_EQ(ParseUtyCommand(nullptr, path, 260, &number), UtyCommandResult::NoSwitch);
}

TEST(UtyCommand, OnlyFourFunctionsOfTheTableRun)
{
    for (int number = -1; number <= 14; ++number) {
        const UtilityExportRow* row = FindUtilityExport(number);
        if (number < 1 || number > 13) {
            EXPECT_EQ(row, nullptr) << number;
            continue;
        }
        ASSERT_NE(row, nullptr) << number;
        const bool runs = number == 1 || number == 2 || number == 3 || number == 11;
        EXPECT_EQ(row->run, runs) << number;
        EXPECT_EQ(row->enterLog != nullptr, runs) << number;
    }
    EXPECT_STREQ(FindUtilityExport(2)->exportName, "UtCleanHeadW");
    EXPECT_STREQ(FindUtilityExport(11)->exitLog, L"Exit pfAutoCleanHeadW");
}

TEST(LibraryLoad, FullyQualifiedPathsAreTheOnlyOnesThatNameOneFile)
{
    EXPECT_TRUE(IsFullyQualifiedPath(L"C:\\Drv\\UTIL.DLL"));
    EXPECT_TRUE(IsFullyQualifiedPath(L"z:/x.dll"));
    EXPECT_TRUE(IsFullyQualifiedPath(L"\\\\server\\share\\x.dll"));
    for (const wchar_t* relative : {L"UTIL.DLL", L".\\UTIL.DLL", L"..\\x\\UTIL.DLL", L"C:UTIL.DLL", L"\\UTIL.DLL", L""})
        EXPECT_FALSE(IsFullyQualifiedPath(relative)) << Narrow(relative);
    EXPECT_FALSE(LoadDriverLibrary(L""));
    EXPECT_FALSE(LoadDriverLibrary(nullptr));
}

namespace {

constexpr const wchar_t* kHoldEvent = L"QS_UtyCallTestHold";

// The runner with the kit's utility library: its calls file and hold event are set up in this process, where
// the library runs.
class UtyCallRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_calls.Hold());
        ResetEvent(m_calls.Hold());  // the library's functions wait until a test lets them return
    }

    std::string Calls() const
    {
        std::ifstream in(m_calls.Path().c_str(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::wstring Command(const std::wstring& tail) { return KitPath(L"Q_SUTY.DLL") + tail; }
    // Waits until the worker the runner started last has ended.
    static bool WorkerEnded(CUtyCall& runner)
    {
        return !runner.m_hThread || WaitForSingleObject(runner.m_hThread.get(), 10000) == WAIT_OBJECT_0;
    }
    // The unit is free: this runner could take it.
    static bool UnitFree(CUtyCall& runner) { return runner.CheckUtyCall(0) == TRUE; }

    RecordedKitCalls m_calls{L"qs_uty_calls.txt", kHoldEvent};  // set again and removed after each test
};

}  // namespace

TEST_F(UtyCallRunner, HeadCleaningRunsOnAWorkerAndHoldsTheUnitUntilItReturns)
{
    CUtyCall runner;
    runner.StartUtyCall(L"Bench Utility", Command(L" /U2").c_str());
    ASSERT_TRUE(runner.m_hThread);
    EXPECT_NE(GetThreadId(runner.m_hThread.get()), GetCurrentThreadId());
    EXPECT_STREQ(runner.m_szDllPath, KitPath(L"Q_SUTY.DLL").c_str());
    EXPECT_EQ(runner.m_nFunction, 2);

    // While the export is held, this thread goes on and sees the function running.
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (Calls().empty() && GetTickCount64() < deadline) Sleep(20);
    EXPECT_EQ(Calls(), "UtCleanHeadW\tBench Utility\n");
    EXPECT_FALSE(UnitFree(runner));
    runner.StartUtyCall(L"Bench Utility", Command(L" /U1").c_str());  // dropped, not queued

    SetEvent(m_calls.Hold());
    ASSERT_TRUE(WorkerEnded(runner));
    EXPECT_TRUE(UnitFree(runner));
    EXPECT_EQ(Calls(), "UtCleanHeadW\tBench Utility\n");
}

TEST_F(UtyCallRunner, CommandsThatRunNothingLeaveTheUnitFree)
{
    const std::wstring longPath = L"C:\\" + std::wstring(262, L'x') + L".DLL /U2";
    const std::wstring cases[] = {
        Command(L" /U4"),  Command(L" /U99"),    Command(L" /U"), Command(L" /U99999999999"),
        Command(L" /U-2"), Command(L"/U2"),      Command(L" U2"), L"C:\\nowhere\\Q_SUTY.DLL /U2",
        L"Q_SUTY.DLL /U2", L".\\Q_SUTY.DLL /U2", longPath,
    };
    // Relative names never reach the current folder, even when it holds the library.
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    const std::wstring kitFolder = KitPath(L"");
    ASSERT_TRUE(SetCurrentDirectoryW(kitFolder.c_str()));
    CUtyCall runner;
    for (const auto& command : cases) {
        runner.StartUtyCall(L"Bench Utility", command.c_str());
        ASSERT_TRUE(WorkerEnded(runner)) << Narrow(command);
        EXPECT_TRUE(UnitFree(runner)) << Narrow(command);
    }
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(Calls(), "");
}

TEST_F(UtyCallRunner, SemaphoreIsNamedAfterThePrinterWithSlashes)
{
    CUtyCall runner;
    runner.StartUtyCall(L"\\\\server\\queue", Command(L" /U4").c_str());
    ASSERT_TRUE(WorkerEnded(runner));
    UniqueKernelHandle named(OpenSemaphoreW(SYNCHRONIZE, FALSE, L"ORV_UtyCall_OBJ_//server/queue"));
    EXPECT_TRUE(named);

    // A name that a kernel object cannot carry runs nothing and creates no semaphore.
    CUtyCall other;
    other.StartUtyCall(std::wstring(250, L'p').c_str(), Command(L" /U2").c_str());
    EXPECT_FALSE(other.m_hSemaphore);
    EXPECT_FALSE(other.m_hThread);
    EXPECT_EQ(Calls(), "");
}

TEST_F(UtyCallRunner, AnotherHolderOfTheNameBlocksTheRunner)
{
    CUtyCall runner;
    runner.StartUtyCall(L"Bench Shared", Command(L" /U4").c_str());  // creates the semaphore
    ASSERT_TRUE(WorkerEnded(runner));
    UniqueKernelHandle other(CreateSemaphoreW(nullptr, 1, 1, L"ORV_UtyCall_OBJ_Bench Shared"));
    ASSERT_EQ(WaitForSingleObject(other.get(), 0), WAIT_OBJECT_0);

    EXPECT_FALSE(UnitFree(runner));
    runner.StartUtyCall(L"Bench Shared", Command(L" /U2").c_str());
    EXPECT_EQ(Calls(), "");
    ReleaseSemaphore(other.get(), 1, nullptr);
    EXPECT_TRUE(UnitFree(runner));
}

namespace {

constexpr const wchar_t* kMachineLock = L"Global\\ORV_UtyCall_OBJ_Bench Machine";

// Owns the machine-wide lock on a thread of its own, as another session's runner would, until it is let go or the
// thread ends without letting it go.
class OtherSessionsFunction {
public:
    explicit OtherSessionsFunction(bool letGoAtTheEnd) : m_letGo(letGoAtTheEnd)
    {
        m_owning.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        m_end.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        m_thread.reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
        if (m_thread) WaitForSingleObject(m_owning.get(), 10000);
    }
    ~OtherSessionsFunction() { End(); }
    OtherSessionsFunction(const OtherSessionsFunction&) = delete;
    OtherSessionsFunction& operator=(const OtherSessionsFunction&) = delete;
    bool Owns() const { return m_owns; }
    void End()
    {
        SetEvent(m_end.get());
        if (m_thread) WaitForSingleObject(m_thread.get(), 10000);
    }

private:
    static DWORD WINAPI Run(void* self) noexcept
    {
        auto* function = static_cast<OtherSessionsFunction*>(self);
        UniqueKernelHandle lock(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kMachineLock));
        if (!lock) lock.reset(CreateMutexW(nullptr, FALSE, kMachineLock));
        const DWORD wait = lock ? WaitForSingleObject(lock.get(), 0) : WAIT_FAILED;
        function->m_owns = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
        SetEvent(function->m_owning.get());
        WaitForSingleObject(function->m_end.get(), INFINITE);
        if (function->m_owns && function->m_letGo) ReleaseMutex(lock.get());
        return 0;  // without letting go: the lock is abandoned as the thread ends
    }

    bool m_letGo;
    bool m_owns = false;
    UniqueKernelHandle m_owning;
    UniqueKernelHandle m_end;
    UniqueKernelHandle m_thread;
};

// The machine-wide lock is free: taken and let go at once on a thread of its own (this thread's own ownership
// would not tell).
bool MachineLockFree()
{
    bool free = false;
    std::thread probe([&free] {
        UniqueKernelHandle lock(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kMachineLock));
        const DWORD wait = lock ? WaitForSingleObject(lock.get(), 0) : WAIT_FAILED;
        free = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
        if (free) ReleaseMutex(lock.get());
    });
    probe.join();
    return free;
}

}  // namespace

TEST_F(UtyCallRunner, AFunctionOwnsTheMachineWideLockThatEveryUserMayOpenAndAnotherSessionsFunctionDropsIt)
{
    CUtyCall runner;
    runner.StartUtyCall(L"Bench Machine", Command(L" /U4").c_str());  // creates the semaphore and the lock
    ASSERT_TRUE(WorkerEnded(runner));
    ASSERT_TRUE(runner.m_hMachineLock);
    // Created by this runner, it lets every user wait for it and let it go, and nobody else do more. (Its owner,
    // this user, may read its rights.)
    UniqueKernelHandle readRights(OpenMutexW(READ_CONTROL, FALSE, kMachineLock));
    ASSERT_TRUE(readRights);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(readRights.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    const UniqueHandle<LocalMemTraits> ownedDescriptor(descriptor);
    LPWSTR text = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                                     DACL_SECURITY_INFORMATION, &text, nullptr));
    const UniqueHandle<LocalMemTraits> ownedText(text);
    EXPECT_STREQ(text, L"D:(A;;0x100001;;;AU)(A;;0x1f0001;;;SY)(A;;0x1f0001;;;BA)");

    // Another session's runner of the same printer runs a function: the choice is dropped, not queued, and the
    // session's unit is free again.
    {
        OtherSessionsFunction other(true);
        ASSERT_TRUE(other.Owns());
        runner.StartUtyCall(L"Bench Machine", Command(L" /U2").c_str());
        EXPECT_TRUE(WorkerEnded(runner));
        EXPECT_EQ(Calls(), "");
        EXPECT_TRUE(UnitFree(runner));
    }

    // Once that one is over, the runner's function owns the lock until the export returns.
    runner.StartUtyCall(L"Bench Machine", Command(L" /U2").c_str());
    ASSERT_TRUE(PollUntil(10000, [&] { return !Calls().empty(); }));
    EXPECT_FALSE(MachineLockFree());
    SetEvent(m_calls.Hold());
    ASSERT_TRUE(WorkerEnded(runner));
    EXPECT_EQ(Calls(), "UtCleanHeadW\tBench Machine\n");
    EXPECT_TRUE(MachineLockFree());
}

TEST_F(UtyCallRunner, AMachineWideLockWhoseOwnerEndedWithoutLettingGoDoesNotKeepThePrinterFromItsFunctions)
{
    CUtyCall runner;
    runner.StartUtyCall(L"Bench Machine", Command(L" /U4").c_str());
    ASSERT_TRUE(WorkerEnded(runner));
    {
        OtherSessionsFunction other(false);  // a logoff in the middle of its cleaning
        ASSERT_TRUE(other.Owns());
    }
    SetEvent(m_calls.Hold());
    runner.StartUtyCall(L"Bench Machine", Command(L" /U2").c_str());
    ASSERT_TRUE(WorkerEnded(runner));
    EXPECT_EQ(Calls(), "UtCleanHeadW\tBench Machine\n");
    EXPECT_TRUE(MachineLockFree());
}

TEST_F(UtyCallRunner, AMachineWideNameThatCannotBeOpenedLeavesTheSessionsSemaphoreAlone)
{
    // Another kind of object holds the name.
    UniqueKernelHandle squatter(CreateSemaphoreW(nullptr, 0, 1, L"Global\\ORV_UtyCall_OBJ_Bench Squatted"));
    ASSERT_TRUE(squatter);
    CUtyCall runner;
    runner.StartUtyCall(L"Bench Squatted", Command(L" /U2").c_str());
    ASSERT_TRUE(runner.m_hThread);
    EXPECT_FALSE(runner.m_hMachineLock);
    EXPECT_FALSE(UnitFree(runner));  // the session's semaphore still says one runs
    SetEvent(m_calls.Hold());
    ASSERT_TRUE(WorkerEnded(runner));
    EXPECT_TRUE(UnitFree(runner));
    EXPECT_EQ(Calls(), "UtCleanHeadW\tBench Squatted\n");
}

TEST_F(UtyCallRunner, WaitingCheckReturnsOnlyAfterTheExportReturnedAndKeepsTheUnitUntilTheCloseEnds)
{
    CUtyCall runner;
    runner.StartUtyCall(L"Bench Closing", Command(L" /U11").c_str());
    ASSERT_TRUE(runner.m_hThread);
    struct Release {
        HANDLE event;
        static DWORD WINAPI Run(void* self)
        {
            Sleep(300);
            SetEvent(static_cast<Release*>(self)->event);
            return 0;
        }
    } release{m_calls.Hold()};
    UniqueKernelHandle releaser(CreateThread(nullptr, 0, Release::Run, &release, 0, nullptr));
    ASSERT_TRUE(releaser);

    EXPECT_TRUE(runner.CheckUtyCall(1));
    EXPECT_EQ(WaitForSingleObject(runner.m_hThread.get(), 0), WAIT_OBJECT_0);  // the worker has ended
    EXPECT_EQ(Calls(), "UtAutoCleanHeadW\tBench Closing\n");
    WaitForSingleObject(releaser.get(), 5000);

    // Closing: the unit stays taken for every other holder of the name, and no start gets in.
    UniqueKernelHandle other(
        OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, L"ORV_UtyCall_OBJ_Bench Closing"));
    ASSERT_TRUE(other);
    EXPECT_EQ(WaitForSingleObject(other.get(), 0), WAIT_TIMEOUT);
    runner.StartUtyCall(L"Bench Closing", Command(L" /U2").c_str());
    EXPECT_TRUE(WorkerEnded(runner));
    // The clean-up's printer check runs: the unit the close holds is no function running.
    EXPECT_TRUE(runner.CheckUtyCall(0));
    EXPECT_EQ(WaitForSingleObject(other.get(), 0), WAIT_TIMEOUT);

    // Once the clean-up is done the unit is given back: a unit is not returned when its process ends.
    runner.EndClosing();
    EXPECT_EQ(WaitForSingleObject(other.get(), 0), WAIT_OBJECT_0);
    ReleaseSemaphore(other.get(), 1, nullptr);
    runner.StartUtyCall(L"Bench Closing", Command(L" /U2").c_str());  // a closed runner starts nothing
    EXPECT_TRUE(WorkerEnded(runner));
    EXPECT_EQ(Calls(), "UtAutoCleanHeadW\tBench Closing\n");
}

TEST_F(UtyCallRunner, AClosedRunnerWithoutASemaphoreHoldsNothingAndStartsNothing)
{
    CUtyCall runner;
    EXPECT_TRUE(runner.CheckUtyCall(1));
    runner.StartUtyCall(L"Bench Never", Command(L" /U2").c_str());
    EXPECT_FALSE(runner.m_hThread);
    EXPECT_FALSE(runner.m_hSemaphore);
    runner.EndClosing();
    EXPECT_EQ(Calls(), "");
}

TEST_F(UtyCallRunner, ASemaphoreOfTwoUnitsStillRunsOneWorkerAtATime)
{
    // Another program created the name with two units.
    UniqueKernelHandle peer(CreateSemaphoreW(nullptr, 2, 2, L"ORV_UtyCall_OBJ_Bench Units"));
    ASSERT_TRUE(peer);
    CUtyCall runner;
    runner.StartUtyCall(L"Bench Units", Command(L" /U2").c_str());
    ASSERT_TRUE(runner.m_hThread);
    const DWORD worker = GetThreadId(runner.m_hThread.get());
    ASSERT_TRUE(PollUntil(10000, [&] { return !Calls().empty(); }));

    runner.StartUtyCall(L"Bench Units", Command(L" /U4").c_str());
    EXPECT_EQ(GetThreadId(runner.m_hThread.get()), worker);
    EXPECT_EQ(runner.m_nFunction, 2);
    EXPECT_FALSE(UnitFree(runner));  // its own worker runs, though the semaphore has a unit left
    EXPECT_EQ(WaitForSingleObject(peer.get(), 0), WAIT_OBJECT_0);
    ReleaseSemaphore(peer.get(), 1, nullptr);

    SetEvent(m_calls.Hold());
    ASSERT_TRUE(WorkerEnded(runner));
    EXPECT_TRUE(UnitFree(runner));
    EXPECT_EQ(Calls(), "UtCleanHeadW\tBench Units\n");
    LONG before = 0;
    ASSERT_EQ(WaitForSingleObject(peer.get(), 0), WAIT_OBJECT_0);
    ReleaseSemaphore(peer.get(), 1, &before);
    EXPECT_EQ(before, 1);  // both units free again
}
