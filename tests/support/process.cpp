#include "support/process.h"

#include <cstdio>
#include <cwchar>

#include "support/paths.h"
#include "support/program_log.h"
#include "support/text.h"

namespace testenv {

DWORD Slowdown()
{
    wchar_t text[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"QS_TEST_SLOWDOWN", text, 16);
    const unsigned long factor = length > 0 && length < 16 ? std::wcstoul(text, nullptr, 10) : 0;
    return factor >= 1 && factor <= 100 ? static_cast<DWORD>(factor) : 1;
}

Process::~Process()
{
    if (m_pi.hProcess != nullptr) {
        if (Running()) {
            TerminateProcess(m_pi.hProcess, 99);
            WaitForSingleObject(m_pi.hProcess, 5000);
        }
        CloseHandle(m_pi.hProcess);
        CloseHandle(m_pi.hThread);
    }
}

bool Process::Start(const std::wstring& program, const std::wstring& arguments)
{
    // A start refused by a busy Wine is reported and tried again: the tests are about the programs, not about
    // CreateProcessW, and a storm of starts on a loaded machine does meet such a refusal now and then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::wstring commandLine = L"\"" + program + L"\" " + arguments;
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                           &m_pi) != FALSE)
            return true;
        const DWORD error = GetLastError();
        std::fprintf(stderr, "CreateProcessW failed with %lu: %s\n", error, Narrow(commandLine).c_str());
        m_pi = {};
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) break;  // nothing to wait for
        Sleep(200);
    }
    return false;
}

bool Process::Running() const
{
    return m_pi.hProcess != nullptr && WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT;
}

RunResult Process::Wait(DWORD timeoutMs)
{
    RunResult result;
    result.processId = m_pi.dwProcessId;
    if (m_pi.hProcess == nullptr) return result;
    if (WaitForSingleObject(m_pi.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        result.finished = true;
        GetExitCodeProcess(m_pi.hProcess, &result.exitCode);
    }
    return result;
}

RunResult RunProgram(const std::wstring& arguments, DWORD timeoutMs)
{
    Process process;
    if (process.Start(ProgramPath(), arguments)) return process.Wait(timeoutMs);
    return {};
}

namespace {

struct FrameSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK MatchFrameWindow(HWND hwnd, LPARAM param)
{
    auto* search = reinterpret_cast<FrameSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[64] = {};
    wchar_t title[64] = {};
    GetClassNameW(hwnd, cls, 64);
    GetWindowTextW(hwnd, title, 64);
    if (pid == search->pid && lstrcmpW(cls, L"TrayIconWClass") == 0 && lstrcmpW(title, L"ORVA TrayIcon") == 0) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND FindFrameWindow(DWORD processId)
{
    FrameSearch search{processId, nullptr};
    EnumWindows(MatchFrameWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForFrameWindow(DWORD processId, DWORD timeoutMs)
{
    return PollUntil(timeoutMs, [processId] { return FindFrameWindow(processId); });
}

HWND StartRunningInstance(Process& program, const std::wstring& arguments)
{
    if (!program.Start(ProgramPath(), arguments)) return nullptr;
    if (!WaitForLogLine(program.Id(), "MainFrame.StartUp() : Result : 1", 10000)) return nullptr;
    return FindFrameWindow(program.Id());
}

RunningInstance::~RunningInstance()
{
    Close();
}

RunResult RunningInstance::Close(DWORD timeoutMs)
{
    if (m_process.Running() && m_frame != nullptr) PostMessageW(m_frame, WM_CLOSE, 0, 0);
    return m_process.Wait(timeoutMs);
}

HWND RunningInstance::Start(const std::wstring& arguments)
{
    m_frame = StartRunningInstance(m_process, arguments);
    return m_frame;
}

EnvironmentVariable::EnvironmentVariable(const wchar_t* name, const std::wstring& value) : m_name(name)
{
    SetEnvironmentVariableW(m_name, value.c_str());
}

EnvironmentVariable::~EnvironmentVariable()
{
    SetEnvironmentVariableW(m_name, nullptr);
}

}  // namespace testenv
