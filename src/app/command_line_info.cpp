#include "app/command_line_info.h"

int CommandLineScanner::GetSwitch(int, wchar_t* name, std::size_t, wchar_t* value, std::size_t) const
{
    if (name) name[0] = 0;
    if (value) value[0] = 0;
    return -1;
}
CommandLineInfo::CommandLineInfo() {}
CommandLineInfo::CommandLineInfo(const wchar_t* commandLine) { m_szCmdLine = commandLine ? commandLine : L""; }
void CommandLineInfo::Reset() {}
void CommandLineInfo::ParseSwitch(const wchar_t*, const wchar_t*) {}
int CommandLineInfo::ParseCommandLine() { return 1; }
int CommandLineInfo::ParseCommandLineAt(int) { return 1; }
int CommandLineInfo::CompletePrinterInfo() { return 0; }
int CommandLineInfo::CompleteModelID() { return 0; }
int CommandLineInfo::DeleteParamFile(const wchar_t*) { return 0; }
