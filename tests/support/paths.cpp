#include "support/paths.h"

#include <windows.h>

namespace testenv {

std::wstring ToWindowsPath(const std::string& unixPath)
{
    std::wstring out = L"Z:";
    for (char c : unixPath) out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

std::wstring ProgramPath()
{
    return ToWindowsPath(QS_PROGRAM_PATH);
}

std::wstring KitPath(const std::wstring& file)
{
    return ToWindowsPath(QS_BUILD_DIR "/kit/") + file;
}

std::wstring ToolPath(const std::wstring& file)
{
    return ToWindowsPath(QS_BUILD_DIR "/bin/") + file;
}

std::wstring BuildPath(const std::wstring& file)
{
    return ToWindowsPath(QS_BUILD_DIR "/") + file;
}

std::wstring TempFolder()
{
    wchar_t buf[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, buf);
    return buf;
}

}  // namespace testenv
