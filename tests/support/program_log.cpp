/*
 * Turns the program's log on or off through a registry value and reads the log file back as parsed
 * lines. ReadLog parses the whole file, LogTextsOf keeps one process's texts, and the value, count
 * and wait helpers search those. Nothing is cached, so each query sees the file as it stands.
 */
#include "support/program_log.h"

#include <shlobj.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "base/diagnostic_log.h"
#include "base/unique_handle.h"
#include "support/process.h"

namespace testenv {

namespace {

bool ParseLogLine(const std::string& raw, LogLine* line)
{
    unsigned pid = 0, minutes = 0, seconds = 0, millis = 0;
    int consumed = 0;
    // %u skips the blanks that pad the minutes, and %n, which sscanf does not count as a field,
    // gives the offset where the text begins. A time of 12:05.250 gives tick 725250.
    if (std::sscanf(raw.c_str(), "%X;%u:%u.%u; %n", &pid, &minutes, &seconds, &millis, &consumed) != 4) return false;
    line->processId = pid;
    line->tick = minutes * 60000u + seconds * 1000u + millis;
    line->text = raw.substr(static_cast<std::size_t>(consumed));
    line->raw = raw;
    return true;
}

}  // namespace

void EnableLog(bool on)
{
    UniqueRegKey key;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\KOLBA\\ORVA", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                    nullptr);
    if (on) {
        const DWORD one = 1;
        RegSetValueExW(key.get(), L"Q_SIC", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        const std::wstring path = LogPath();
        const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    } else {
        RegDeleteValueW(key.get(), L"Q_SIC");
    }
}

std::wstring LogPath()
{
    wchar_t path[MAX_PATH] = {};
    return ChooseLogPath(path, MAX_PATH) ? path : L"";
}

void ResetLog()
{
    DeleteFileW(LogPath().c_str());
}

std::vector<LogLine> ReadLog()
{
    std::vector<LogLine> lines;
    std::ifstream in(LogPath().c_str(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find("\r\n", start);
        // A last line without CR LF is parsed too; the start then passes the end and stops the
        // loop.
        if (end == std::string::npos) end = content.size();
        LogLine line;
        if (ParseLogLine(content.substr(start, end - start), &line)) lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> LogTextsOf(DWORD processId)
{
    std::vector<std::string> texts;
    for (const auto& line : ReadLog())
        if (line.processId == processId) texts.push_back(line.text);
    return texts;
}

bool FindLogValue(DWORD processId, const std::string& name, std::string* value)
{
    // The separator is part of the prefix, so a longer name that starts the same does not match;
    // without a match *value stays unchanged.
    const std::string prefix = name + " : ";
    for (const auto& text : LogTextsOf(processId)) {
        if (text.compare(0, prefix.size(), prefix) == 0) {
            *value = text.substr(prefix.size());
            return true;
        }
    }
    return false;
}

int CountLogLines(DWORD processId, const std::string& text)
{
    int n = 0;
    for (const auto& t : LogTextsOf(processId))
        if (t == text) ++n;
    return n;
}

bool WaitForLogLine(DWORD processId, const std::string& text, DWORD timeoutMs)
{
    // Each poll reads the file anew; text can be captured by reference because PollUntil finishes
    // before this call returns.
    return PollUntil(timeoutMs, [processId, &text] { return CountLogLines(processId, text) > 0; });
}

}  // namespace testenv
