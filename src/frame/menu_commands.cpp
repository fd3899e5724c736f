#include <windows.h>
#include <shellapi.h>

#include <climits>
#include <new>

#include "base/diagnostic_log.h"
#include "base/library_load.h"
#include "base/temp_file.h"
#include "config/driver_menu_keys.h"
#include "config/param_file.h"
#include "config/param_file_layout.h"
#include "config/profile.h"
#include "frame/main_frame.h"
#include "frame/menu_command_text.h"
#include "setupdata/setup_data_source.h"

namespace {

constexpr UINT kFirstShellItem = 950;
constexpr const wchar_t* kSuiteCommandTooLong = L"CMainFrame::OnUniAux : command line too long, not started";
// Room for a quoted program path, the switch and a quoted parameter file path.
constexpr std::size_t kCommandLineChars = 2 * kTextCapacity + 16;

void OpenWithShell(const CommandParts& parts)
{
    ShellExecuteW(nullptr, L"open", parts.program.c_str(), parts.parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

void RunShellItem(const WideString& command)
{
    WriteLogStr(L"over ID:950 param", command.c_str());
    const CommandParts parts = SplitShellCommand(command);
    WriteLogStr(L"ExeName", parts.program.c_str());
    WriteLogStr(L"parameter", parts.parameters.c_str());
    OpenWithShell(parts);
}

// A command that cannot be carried out whole is dropped; the log says why and how long it was.
void LogTooLong(const wchar_t* what, std::size_t length)
{
    WriteLogNum(what, length > INT_MAX ? INT_MAX : static_cast<int>(length));
}

// A command line that could be made is started; one that did not fit is dropped with its length.
void StartIfMade(CMainFrame& frame, bool made, wchar_t* commandLine, const wchar_t* application, std::size_t length)
{
    if (made)
        frame.StartExe(commandLine, application);
    else
        LogTooLong(kSuiteCommandTooLong, length);
}

bool IsExistingFile(const WideString& path)
{
    return RegularFileExists(path.c_str()) != 0;
}

void RunDriverUpdate(const WideString& format, const wchar_t* folder)
{
    WriteLog(L"DriverUpdate(Unicode)");
    const WideString commandLine = FormatDriverUpdateCommand(format, folder);
    if (commandLine.size() >= kTextCapacity) {  // as any formatted text: too long fails
        LogTooLong(L"DriverUpdate : command line too long, not started", commandLine.size());
        return;
    }
    WriteLogStr(L"CmdLine", commandLine.c_str());
    const CommandParts parts = SplitDriverUpdateCommand(commandLine);
    WriteLogStr(L"Driver update exe", parts.program.c_str());
    WriteLogStr(L"Driver update param", parts.parameters.c_str());
    OpenWithShell(parts);
}

// A program of the suite, started with a parameter file that names the printer.
void StartSuiteProgram(CMainFrame& frame, const WideString& command)
{
    if (!RefreshPortName(frame)) return;
    WriteLogStr(L"CMainFrame::OnUniAux : printer name", frame.m_szPrinterName);
    WriteLogStr(L"CMainFrame::OnUniAux : port name", frame.m_szPortName);
    WriteLogStr(L"CMainFrame::OnUniAux : model id", frame.m_szModelID);
    WriteLogStr(L"CMainFrame::OnUniAux : driver name", frame.m_szDriverName);

    wchar_t commandLine[kCommandLineChars];
    // The system cuts a command line at a tab as at a blank, and no file is named with a tab in it: such a
    // command would start whatever its first part names.
    if (command.find(L' ') == WideString::npos && command.find(L'\t') != WideString::npos) {
        WriteLogStr(L"CMainFrame::OnUniAux : program not found, not started", command.c_str());
        return;
    }
    if (command.find(L' ') == WideString::npos) {
        StartIfMade(frame, CopyBounded(commandLine, kCommandLineChars, command.c_str()), commandLine, nullptr,
                    command.size());
        return;
    }
    SuiteProgram found;
    const SuiteProgramFound kind =
        FindSuiteProgram(command, IsFullyQualifiedPath(command.c_str()), IsExistingFile, &found);
    if (kind == SuiteProgramFound::None) {
        WriteLogStr(L"CMainFrame::OnUniAux : program not found, not started", command.c_str());
        return;
    }
    // The file found is started as exactly that file; a name without its folder is left to the system's search.
    // Either is quoted, so the system never cuts it at a blank or tab of its own.
    const wchar_t* application = kind == SuiteProgramFound::File ? found.program.c_str() : nullptr;
    const wchar_t* program = found.program.c_str();
    if (!found.withParameters) {
        // The whole command is the program: started without a parameter file, as a command without a blank.
        StartIfMade(frame, FormatBounded(commandLine, kCommandLineChars, L"\"%ls\"", program), commandLine, application,
                    found.program.size());
        return;
    }
    const WideString text = FormatSuiteProgramParams(found.parameters.c_str(), frame.m_szPrinterName, frame.m_szModelID,
                                                     frame.m_szDriverName, frame.m_szPortName);
    WriteLogStr(L"CMainFrame::OnUniAux : command line", text.c_str());
    TempFile file;
    if (!WriteParamFile(file, text)) return;
    StartIfMade(frame, FormatBounded(commandLine, kCommandLineChars, L"\"%ls\" /FU \"%ls\"", program, file.Name()),
                commandLine, application, found.program.size());
    // The file stays for the started program to read, also when the start failed.
}

}  // namespace

void CMainFrame::OnUniAux(UINT id)
{
    try {
        WriteLogNum(L"CMainFrame::OnAux : id", static_cast<int>(id));
        wchar_t keyPath[kTextCapacity];
        wchar_t valueName[16];
        if (!FormatMenuKeyPath(keyPath, kTextCapacity, m_szDriverName) || !FormatMenuValueName(valueName, 16, id))
            return;
        const SetupDataSource setupData = PrinterSetupData();
        const WideString command = setupData.Value(keyPath, valueName);
        WriteLogStr(L"CMainFrame::OnAux : Param", command.c_str());
        if (command.empty()) return;
        if (id >= kFirstShellItem) {
            RunShellItem(command);
            return;
        }

        // Both questions are asked every time; the maintenance answer wins.
        const BOOL utility = m_UtyCall.IsUtyCallMenu(m_szDriverName, setupData, m_szModelID, command.c_str());
        wchar_t updateName[kTextCapacity];
        wchar_t updateFolder[kTextCapacity];
        const BOOL driverUpdate = GetDriverUpdateExeName(updateName, kTextCapacity, updateFolder, kTextCapacity) &&
                                  IsDriverUpdateMenu(command.c_str(), updateName);
        if (utility) {
            WriteLogStr(L"CMainFrame::OnUniAux : UtyCall Param", command.c_str());
            m_UtyCall.StartUtyCall(m_szPrinterName, command.c_str());
        } else if (driverUpdate) {
            RunDriverUpdate(command, updateFolder);
        } else {
            StartSuiteProgram(*this, command);
        }
    } catch (const std::bad_alloc&) {
        // No memory for the command's texts: the choice is dropped like any other failure.
    }
}
