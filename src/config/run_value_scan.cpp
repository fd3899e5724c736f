/*
 * Finds the start-up value that belongs to a parameter file. FindRunValueNaming walks the source
 * by index, and each value's text is scanned for switches and its path compared with the one
 * sought.
 */
#include "config/run_value_scan.h"

#include <cwchar>

#include "config/command_line_info.h"

namespace {

bool IsParamFileSwitch(const wchar_t* name)
{
    // The tests stop at the first mismatch, so an empty or one-letter name is not read past its
    // end.
    return (name[0] == L'F' || name[0] == L'f') && (name[1] == L'U' || name[1] == L'u') && name[2] == L'\0';
}

}  // namespace

bool ParamFileOfRunValue(const wchar_t* commandLine, wchar_t* path, std::size_t capacity)
{
    if (path == nullptr || capacity == 0) return false;
    path[0] = L'\0';
    if (commandLine == nullptr) return false;
    // A value longer than any command line can be was not written to start a program: not ours.
    if (BoundedLength(commandLine, kMaxCommandLineChars + 1) > kMaxCommandLineChars) return false;
    CommandLineScanner scanner;
    scanner.m_szCmdLine = commandLine;
    SwitchWalk walk(scanner);
    wchar_t name[kTextCapacity];
    wchar_t value[kTextCapacity];
    bool found = false;
    while (walk.Next(name, kTextCapacity, value, kTextCapacity) != -1) {
        if (!IsParamFileSwitch(name)) continue;
        // Cleared at each match, so a later /FU with an empty value cancels an earlier path.
        path[0] = L'\0';
        found = value[0] != L'\0' && CopyBounded(path, capacity, value);
    }
    return found;
}

bool RunValueNamesParamFile(const wchar_t* commandLine, const wchar_t* paramFile)
{
    if (paramFile == nullptr || paramFile[0] == L'\0') return false;
    wchar_t path[kTextCapacity];
    // The comparison is case-sensitive: C:\A.ini does not match c:\a.ini.
    return ParamFileOfRunValue(commandLine, path, kTextCapacity) && std::wcscmp(path, paramFile) == 0;
}

std::optional<WideString> FindRunValueNaming(RunValueSource& values, const wchar_t* paramFile)
{
    if (paramFile == nullptr || paramFile[0] == L'\0') return std::nullopt;
    for (std::uint32_t index = 0;; ++index) {
        WideString name;
        WideString data;
        switch (values.Read(index, name, data)) {
            case RunValueRead::End:
                return std::nullopt;
            case RunValueRead::Unreadable:
                // Leaves only the switch; the loop goes on to the next index.
                break;
            case RunValueRead::Read:
                if (RunValueNamesParamFile(data.c_str(), paramFile)) return name;
                break;
        }
        // Stops before the index could wrap to 0 and start the walk again.
        if (index == UINT32_MAX) return std::nullopt;
    }
}
