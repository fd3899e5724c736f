#include <windows.h>

#include "base/diagnostic_log.h"
#include "base/temp_file.h"
#include "base/unique_handle.h"
#include "config/command_line_info.h"
#include "config/param_file.h"
#include "config/param_file_layout.h"
#include "config/profile.h"
#include "frame/main_frame.h"

namespace {

// Room for a quoted program path, the switch and a quoted parameter file path.
constexpr std::size_t kCommandLineChars = 2 * kTextCapacity + 16;

void OpenMainProgramWindow(CMainFrame& frame, int preferences)
{
    wchar_t program[kTextCapacity] = {};
    if (GetMainExePath(program, kTextCapacity, frame.m_szDriverName, frame.m_szModelID, frame.ProfileSetupData()) &&
        frame.StartORVExe(program, preferences) == 1)
        return;
    const int text = preferences ? MSG_PREFERENCES_FAILED : MSG_STATUS_FAILED;
    ShowMessageBox(frame.m_hWnd, frame.m_szMessages[text], frame.m_szMessages[MSG_CAPTION], 0);
}

}  // namespace

void CMainFrame::OnStatusWindow()
{
    OpenMainProgramWindow(*this, 0);
}

void CMainFrame::OnPreferences()
{
    OpenMainProgramWindow(*this, 1);
}

int CMainFrame::StartORVExe(const wchar_t* programPath, int preferences)
{
    WriteLog(L"CMainFrame::StartORVExe");
    if (!RefreshPortName(*this)) return 0;
    WriteLogStr(L"CMainFrame::StartORVExe : printer name", m_szPrinterName);
    WriteLogStr(L"CMainFrame::StartORVExe : port name", m_szPortName);
    WriteLogStr(L"CMainFrame::StartORVExe : model id", m_szModelID);

    const WideString parameters =
        FormatStatusWindowParams(m_szPrinterName, m_szPortName, m_szModelID, preferences != 0);
    WriteLogStr(L"CMainFrame::StartORVExe : command line", parameters.c_str());
    TempFile file;
    if (!WriteParamFile(file, parameters)) return 0;

    // The program path is quoted: a path with blanks must never start a program named by its first word.
    wchar_t commandLine[kCommandLineChars];
    if (!FormatBounded(commandLine, kCommandLineChars, L"\"%ls\" /FU \"%ls\"", programPath, file.Name()) ||
        !StartExe(commandLine)) {
        file.Delete();
        return 0;
    }
    return 1;
}

bool RefreshPortName(CMainFrame& frame)
{
    CommandLineInfo current;
    current.m_szPrinterName = frame.m_szPrinterName;
    if (current.CompletePrinterInfo() != 1) return true;
    wchar_t port[kTextCapacity];
    if (!CopyBounded(port, current.m_szPortName.c_str())) return false;
    (void)CopyBounded(frame.m_szPortName, port);  // fits: both hold the same capacity
    return true;
}

BOOL CMainFrame::StartExe(wchar_t* commandLine, const wchar_t* application)
{
    WriteLogStr(L"CMainFrame::StartExe : lpszCmdLine", commandLine);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const BOOL created =
        CreateProcessW(application, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    // The system's reason is all the log can tell support staff about a program that did not start.
    if (!created) WriteLogNum(L"CMainFrame::StartExe : not started, error", static_cast<int>(GetLastError()));
    // Nothing waits for the program: both handles are closed at once.
    const UniqueKernelHandle started(created ? process.hProcess : nullptr);
    const UniqueKernelHandle thread(created ? process.hThread : nullptr);
    return created;
}
