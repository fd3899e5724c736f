#include "app/tray_icon_app.h"

#include <commctrl.h>

#include <new>

#include "base/backoff.h"
#include "base/bounded_text.h"
#include "base/diagnostic_log.h"
#include "base/library_load.h"
#include "config/command_line_info.h"
#include "config/printer_presence.h"
#include "config/profile.h"
#include "config/reg_redirect.h"
#include "config/startup_registration.h"
#include "frame/main_frame.h"
#include "instances/instance_map.h"
#include "setupdata/driver_file_locator.h"
#include "setupdata/setup_data_cache.h"
#include "setupdata/setup_data_source.h"

CTrayIconApp g_TrayIconApp;

namespace {

constexpr const wchar_t* kFrameTitle = L"ORVA TrayIcon";

// No memory during the start: the process ends as for any other failed start, leaving everything in place.
BOOL StartInstance(HINSTANCE instance, const wchar_t* commandLine)
{
    // The whole start is one operation: the driver's files are located through the spooler once.
    const SetupDataOperation operation;
    try {
        return g_TrayIconApp.InitInstance(commandLine, instance);
    } catch (const std::bad_alloc&) {
        WriteLogStr(L"Start ended", L"no memory");
        return FALSE;
    }
}

// At logon the spooler may not run yet. Asked again after pauses of 2, 4, 8, 16 and 30 seconds: a start
// gives up after about a minute, as it would have without waiting.
constexpr unsigned kSpoolerWaits = 5;
constexpr DWORD kSpoolerWaitFirstMs = 2000;
constexpr DWORD kSpoolerWaitCapMs = 30000;

// Whether the spooler answers now; its silence is logged.
bool SpoolerAnswersNow()
{
    DWORD error = ERROR_SUCCESS;
    if (SpoolerAnswers(&error)) return true;
    WriteLogNum(L"Spooler not answering", static_cast<int>(error));
    return false;
}

// After a first question that the spooler did not answer.
bool WaitForSpooler()
{
    for (unsigned attempt = 0; attempt < kSpoolerWaits; ++attempt) {
        Sleep(BackoffDelayMs(attempt, kSpoolerWaitFirstMs, kSpoolerWaitCapMs));
        if (SpoolerAnswers()) return true;
    }
    return false;
}

// A driver update may be writing the driver's setup data at this moment: the start waits until the data has
// stayed unchanged long enough (a few seconds at most) before it asks anything else of it, so that the whole
// start answers from one settled parse, and all of the waiting is done before the window and the instance map's
// slot exist. False when the data has not settled in time: nothing the start would decide on it can be trusted.
bool LetSetupDataSettle(const CommandLineInfo& cmdInfo)
{
    const SetupDataSource setupData =
        SetupDataSource::OfPrinterOrDriver(cmdInfo.m_szPrinterName.c_str(), cmdInfo.m_szDriverName.c_str());
    SetupDataFaultRecord faults;
    wchar_t model[kTextCapacity];
    do {
        GetModelIDFromDriver(setupData, cmdInfo.m_szDriverName.c_str(), model, kTextCapacity);
    } while (WaitForSetupDataToSettle(faults));
    return !faults.Unsettled();
}

// The log line of a start that ends before the frame's start-up; returns FALSE for the caller.
BOOL EndStart(const wchar_t* reason)
{
    WriteLogStr(L"Start ended", reason);
    return FALSE;
}

}  // namespace

int RunTrayProcess(HINSTANCE instance, const wchar_t* commandLine)
{
    // Libraries named without a folder must never come from the folder the program was started in.
    KeepCurrentFolderOutOfLibrarySearch();

    wchar_t logPath[kTextCapacity] = {};
    (void)ChooseLogPath(logPath, kTextCapacity);  // no path: the log stays off
    InitLog(logPath, kLogSwitchValue);
    WriteLog(L"***** LOG START ******");

    int exitCode = 0;
    if (!StartInstance(instance, commandLine != nullptr ? commandLine : L"")) {
        if (g_pMainFrame != nullptr) exitCode = g_pMainFrame->m_nExitCode;
    } else {
        MSG msg;
        for (;;) {
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0 || got == -1) {
                if (got == 0) exitCode = static_cast<int>(msg.wParam);
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    TermRegRedirect();
    WriteLog(L"***** LOG END ******");
    CloseLog();
    return exitCode;
}

BOOL CTrayIconApp::InitInstance(const wchar_t* commandLine, HINSTANCE instance)
{
    WriteLog(L"CTrayIconApp::InitInstance");
    WriteLogStr(L"CmdLine", commandLine);
    InitCommonControls();

    // Everything below asks the spooler; the command line's completion too. Remove mode needs no answer from
    // it: an uninstaller has often stopped the spooler first, and closing the running instance takes the
    // instance map alone. So while the spooler is silent remove mode goes on without what only the spooler
    // could tell (the driver's helper library, the model id, the driver and port), and any other start waits.
    const bool spoolerAnswered = SpoolerAnswersNow();
    CommandLineInfo cmdInfo(commandLine);
    const bool removeWithoutSpooler = !spoolerAnswered && cmdInfo.m_fRemove;
    if (!spoolerAnswered && !cmdInfo.m_fRemove) {
        if (!WaitForSpooler()) return EndStart(L"spooler not answering");
        cmdInfo.CompletePrinterInfo();  // what the parse could not ask yet
    }

    // The printer's own driver record, kept for the whole start (the command line's completion has usually read it
    // already), also tells where its driver's helper library is: found by the driver's name alone, that would list
    // every driver installed on the machine.
    if (!removeWithoutSpooler) KeepPrinterDriverRecord(cmdInfo.m_szPrinterName.c_str());
    if (InitRegRedirect(REDIRECT_BY_DRIVER, cmdInfo.m_szDriverName.c_str()) == -1 && !removeWithoutSpooler)
        return EndStart(L"driver helper library not available");
    // Remove mode decides nothing on the setup data: it only closes the running instance.
    if (!cmdInfo.m_fRemove && !LetSetupDataSettle(cmdInfo)) return EndStart(L"setup data not settled");
    cmdInfo.CompleteModelID();  // asked again when the parse found none: the data may have settled since
    // Remove mode only closes the running instance: a model id it cannot learn now (setup data a driver update is
    // writing) must not end it as if it had done so.
    if (cmdInfo.m_szModelID.empty() && !cmdInfo.m_fRemove) return EndStart(L"no model id");

    WriteLogStr(L"cmdInfo.m_szPrinterName", cmdInfo.m_szPrinterName.c_str());
    WriteLogStr(L"cmdInfo.m_szDriverName", cmdInfo.m_szDriverName.c_str());
    WriteLogStr(L"cmdInfo.m_szPortName", cmdInfo.m_szPortName.c_str());
    WriteLogStr(L"cmdInfo.m_szModelID", cmdInfo.m_szModelID.c_str());
    WriteLogNum(L"cmdInfo.m_IconFrom", cmdInfo.m_IconFrom);
    WriteLogNum(L"cmdInfo.m_fRemove", cmdInfo.m_fRemove);
    WriteLogNum(L"cmdInfo.m_fIconInstall", cmdInfo.m_fIconInstall);

    WaitForOtherInstances(cmdInfo);

    if (!cmdInfo.m_szPrinterName.empty()) {
        if (!cmdInfo.CompletePrinterInfo() && !removeWithoutSpooler)
            return EndStart(L"printer not known to the spooler");
    } else if (cmdInfo.m_szPortName.empty()) {
        return EndStart(L"neither printer nor port");
    }

    // The frame lives until the process ends; it is never deleted.
    CMainFrame* frame = new (std::nothrow) CMainFrame;
    if (frame == nullptr) return EndStart(L"no memory");
    g_pMainFrame = frame;
    frame->CreateFrameWindow(kTrayWindowClass, kFrameTitle, WS_MINIMIZE | WS_OVERLAPPEDWINDOW, instance, nullptr);

    if (!CopyBounded(frame->m_szModelID, cmdInfo.m_szModelID.c_str()) ||
        !CopyBounded(frame->m_szPrinterName, cmdInfo.m_szPrinterName.c_str()) ||
        !CopyBounded(frame->m_szPortName, cmdInfo.m_szPortName.c_str()) ||
        !CopyBounded(frame->m_szDriverName, cmdInfo.m_szDriverName.c_str()))
        return EndStart(L"name too long");
    frame->m_fRemove = cmdInfo.m_fRemove;
    frame->m_fIconInstall = cmdInfo.m_fIconInstall;

    const int result = frame->StartUp();
    WriteLogNum(L"MainFrame.StartUp() : Result", result);
    if (result == -1) {
        DeleteStartupReg(cmdInfo.m_szPrinterName.c_str(), cmdInfo.m_szParamFile.c_str());
        if (!cmdInfo.m_szParamFile.empty()) cmdInfo.DeleteParamFile(cmdInfo.m_szParamFile.c_str());
        frame->DisableIconReg();
        frame->DestroyWindow();
        return FALSE;
    }
    if (result == 0) {
        frame->DestroyWindow();
        return FALSE;
    }
    ShowWindow(frame->m_hWnd, SW_HIDE);
    UpdateWindow(frame->m_hWnd);
    return TRUE;
}

void CTrayIconApp::WaitForOtherInstances(const CommandLineInfo& cmdInfo)
{
    if (cmdInfo.m_IconFrom == 2) {
        Sleep(2000);
        return;
    }
    Sleep(100);
    if (!cmdInfo.m_fRemove && FindWindowW(kTrayWindowClass, kFrameTitle) != nullptr) Sleep(1500);
}

void CTrayIconApp::DeleteStartupReg(const wchar_t* printer, const wchar_t* paramFile)
{
    startup_registration::DeleteStartupReg(printer, paramFile);
}

void CTrayIconApp::DelOldIconRegFile(HKEY root, const wchar_t* subKey, const wchar_t* valueName)
{
    startup_registration::DelOldIconRegFile(root, subKey, valueName);
}
