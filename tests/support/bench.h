#pragma once
// Helpers for tests that drive the real program in the Wine prefix: processes, windows, the diagnostic
// log, printers, start-up registrations and the temporary folder.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// A Unix path as Windows programs in the prefix see it (drive Z: maps the Unix root).
std::wstring ToWindowsPath(const std::string& unixPath);
std::wstring ProgramPath();  // the Q_S40IC.EXE under test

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

// Diagnostic log: switched on for the current user; the file is removed by ResetLog.
void EnableLog(bool on = true);
std::wstring LogPath();
void ResetLog();
struct LogLine {
    std::uint32_t processId = 0;
    std::uint32_t tick = 0;
    std::string text;  // after the prefix, without the line end
    std::string raw;   // the whole line as written, without CR LF
};
std::vector<LogLine> ReadLog();
std::vector<std::string> LogTextsOf(DWORD processId);
// Value of the first "name : value" line of the process, or nothing.
bool FindLogValue(DWORD processId, const std::string& name, std::string* value);
int CountLogLines(DWORD processId, const std::string& text);
// Polls the log until the process has written the line; false at the deadline.
bool WaitForLogLine(DWORD processId, const std::string& text, DWORD timeoutMs);
// Starts the program and waits until its start-up has finished with the icon in place (result 1).
HWND StartRunningInstance(Process& program, const std::wstring& arguments);

// Spooler: drivers of our own in the prefix's driver directory, each with a data file that names its
// setup-data file and helper library (the kit's), and printers that use them.
struct BenchDriver {
    std::wstring name;
    std::wstring fileBase;       // BASE.DAT (data file), BASE.INF (setup data)
    std::wstring modelId;        // "ModelID" in the setup data; empty for none
    std::wstring helperLibrary;  // "QVAUDF01" in the data file; empty means the default Q_DAUDF1.DLL
    std::string extraSetup;      // further lines of the setup data's "Install" section
};
std::wstring TestDriverName();  // the usual bench driver: model id "1234", working helper library
std::wstring DriverDirectory();
std::wstring KitPath(const std::wstring& file);
std::wstring ToolPath(const std::wstring& file);   // the test tools next to the test programs
std::wstring BuildPath(const std::wstring& file);  // a file in the build folder of the tests
bool InstallBenchDriver(const BenchDriver& driver);
// A file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::wstring& path);
// The parts of a line between separators (an empty line gives one empty part).
std::vector<std::string> SplitText(const std::string& line, char separator);
// The kit's calls file (QS_KIT_CALLS): the first line recorded by the component, split at its tabs, once it has
// been written; empty at the deadline.
std::vector<std::string> WaitForRecordedCall(const std::wstring& callsFile, const std::string& component,
                                             DWORD timeoutMs = 10000);
// Writes a file's bytes, replacing it (for setup data, data files and model data files of a test).
bool WriteBytes(const std::wstring& path, const std::string& bytes);
bool EnsureTestDriver();
bool AddTestPrinter(const std::wstring& printer, const std::wstring& port,
                    const std::wstring& driver = TestDriverName());
void DeleteTestPrinter(const std::wstring& printer);
bool SetPrinterDword(const std::wstring& printer, const std::wstring& name, DWORD value);

// While it lives, the named program (a file name such as L"Q_S40IC.EXE") cannot load the local spooler (a
// per-program DLL override of the prefix), as while the spooler is not running: spooler calls fail with
// RPC_S_SERVER_UNAVAILABLE. Wine's spooler client tries the load again at every call while it failed, so
// End() lets a program that is running find the spooler at its next call.
class SpoolerDown {
public:
    explicit SpoolerDown(const std::wstring& program);
    ~SpoolerDown();
    SpoolerDown(const SpoolerDown&) = delete;
    SpoolerDown& operator=(const SpoolerDown&) = delete;
    void End();

private:
    std::wstring m_key;
};

// Current user's start-up registrations.
bool SetRunValue(const std::wstring& name, const std::wstring& data);
bool RunValueExists(const std::wstring& name);
void DeleteRunValue(const std::wstring& name);

// Temporary folder of the prefix's user.
std::wstring TempFolder();
// Writes a parameter file (UTF-16LE text plus a zero character) and returns its full path.
std::wstring WriteParamFile(const std::wstring& fileName, const std::wstring& text);
bool FileExistsAt(const std::wstring& path);

// Pixels of the screen (the virtual desktop all test processes share) within area whose colour is within
// tolerance of color in each channel.
int CountScreenPixels(const RECT& area, COLORREF color, int tolerance);
// The notification area of the virtual desktop's taskbar (bottom right of the 1024 x 768 screen).
RECT NotificationArea();

std::string Narrow(const std::wstring& text);  // Latin-1 view, as the log writes it

}  // namespace bench
