#pragma once
// The program's diagnostic log: switched on for the current user, removed, and read back line by line.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testenv {

// Switched on for the current user; the file is removed by ResetLog.
void EnableLog(bool on = true);
std::wstring LogPath();  // the file the program chooses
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

}  // namespace testenv
