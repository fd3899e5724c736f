#pragma once
// Processes of a test: the program under test and the tools, started, waited for and always ended; its frame
// window; the environment that started programs inherit.
#include <windows.h>

#include <string>

namespace testenv {

// How many times slower than natively this machine runs programs: QS_TEST_SLOWDOWN, which the emulated
// machine's runner sets (scripts/emulated/guest.sh); 1 when unset. A deadline that bounds a fixed amount of
// work, rather than a wait the program itself promises, scales with it.
DWORD Slowdown();

// Asks probe every 20 ms until it answers with a true value or the time limit has passed; its last answer.
template <typename Probe>
auto PollUntil(DWORD timeoutMs, Probe probe) -> decltype(probe())
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        auto answer = probe();
        if (answer || GetTickCount64() >= deadline) return answer;
        Sleep(20);
    }
}

struct RunResult {
    bool finished = false;  // ended within the time limit
    DWORD exitCode = 0;
    DWORD processId = 0;
};

// A started process; kills it on destruction if it still runs, so a failing test leaves nothing behind.
class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Start(const std::wstring& program, const std::wstring& arguments);
    RunResult Wait(DWORD timeoutMs);
    DWORD Id() const { return m_pi.dwProcessId; }
    HANDLE Handle() const { return m_pi.hProcess; }
    bool Running() const;

private:
    PROCESS_INFORMATION m_pi = {};
};

// Runs the program with the arguments and waits for it to end.
RunResult RunProgram(const std::wstring& arguments, DWORD timeoutMs = 15000);

// The program's hidden frame window ("TrayIconWClass", "ORVA TrayIcon") of the given process, polled
// until the deadline; null when none appeared.
HWND WaitForFrameWindow(DWORD processId, DWORD timeoutMs);
HWND FindFrameWindow(DWORD processId);

// Starts the program and waits until its start-up has finished with the icon in place (result 1).
HWND StartRunningInstance(Process& program, const std::wstring& arguments);

// A started Q_S40IC.EXE that is always ended and waited for: on destruction it is asked to close through its
// frame window, as the user's Exit would, so it leaves its icon, records and map as a closed instance does;
// one that has not ended within the time limit is killed.
class RunningInstance {
public:
    RunningInstance() = default;
    ~RunningInstance();
    RunningInstance(const RunningInstance&) = delete;
    RunningInstance& operator=(const RunningInstance&) = delete;

    // Starts the program and waits until its start-up has finished with the icon in place; its frame window,
    // null when it did not get there.
    HWND Start(const std::wstring& arguments);
    HWND Frame() const { return m_frame; }
    DWORD Id() const { return m_process.Id(); }
    bool Running() const { return m_process.Running(); }
    RunResult Wait(DWORD timeoutMs) { return m_process.Wait(timeoutMs); }
    // Asks a program that still runs to close through its frame window and waits until it has ended.
    RunResult Close(DWORD timeoutMs = 10000);

private:
    Process m_process;
    HWND m_frame = nullptr;
};

// An environment variable of the test process (and so of the programs it starts) set while the guard lives;
// removed on destruction.
class EnvironmentVariable {
public:
    EnvironmentVariable(const wchar_t* name, const std::wstring& value);
    ~EnvironmentVariable();
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const wchar_t* m_name;
};

}  // namespace testenv
