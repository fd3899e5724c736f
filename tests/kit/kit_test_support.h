#pragma once
// Shared by the kit's tests: where the kit was built, loading its libraries, and the calls file its
// recording libraries append to (see kit/README.md).
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/unique_handle.h"

// A file of the kit as Windows programs see it: the prefix maps the Unix root to drive Z:.
inline std::wstring KitFile(const wchar_t* name)
{
    std::wstring path = L"Z:";
    for (const char* c = QS_KIT_DIR; *c != '\0'; ++c) path += (*c == '/') ? L'\\' : static_cast<wchar_t>(*c);
    return path + L'\\' + name;
}

inline UniqueModule LoadKitLibrary(const wchar_t* name)
{
    return UniqueModule(LoadLibraryW(KitFile(name).c_str()));
}

// A program of the kit run to its end, with what it wrote to its standard output and error.
struct ProgramRun {
    DWORD exitCode = STILL_ACTIVE;  // stays so when it did not end in time
    std::string out;
    std::string err;
};

namespace kit_detail {

// A temporary file the child writes into through an inherited handle; removed when the last handle closes.
inline UniqueKernelHandle InheritableOutputFile(const wchar_t* suffix)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path =
        std::wstring(folder) + L"qs_kit_output_" + std::to_wstring(GetCurrentProcessId()) + suffix + L".txt";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return UniqueKernelHandle(
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

inline std::string ReadFromStart(HANDLE file)
{
    std::string text;
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return text;
    char block[4096];
    DWORD read = 0;
    while (ReadFile(file, block, sizeof block, &read, nullptr) && read > 0) text.append(block, read);
    return text;
}

}  // namespace kit_detail

// Runs a whole command line (program path first, quoted) and waits up to the time limit.
inline ProgramRun RunToEnd(std::wstring commandLine, DWORD timeoutMs = 60000)
{
    ProgramRun run;
    const UniqueKernelHandle out = kit_detail::InheritableOutputFile(L"_out");
    const UniqueKernelHandle err = kit_detail::InheritableOutputFile(L"_err");
    if (!out || !err) return run;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr,
                        &startup, &process))
        return run;
    const UniqueKernelHandle thread(process.hThread);
    const UniqueKernelHandle child(process.hProcess);
    if (WaitForSingleObject(child.get(), timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(child.get(), 1);
        return run;
    }
    GetExitCodeProcess(child.get(), &run.exitCode);
    run.out = kit_detail::ReadFromStart(out.get());
    run.err = kit_detail::ReadFromStart(err.get());
    return run;
}

// kitctl of the built kit with these arguments, each passed in double quotes (none may end in a backslash).
inline ProgramRun Kitctl(std::initializer_list<std::wstring> args)
{
    std::wstring commandLine = L"\"" + KitFile(L"kitctl.exe") + L"\"";
    for (const std::wstring& arg : args) commandLine += L" \"" + arg + L"\"";
    return RunToEnd(commandLine);
}

// UTF-8, as the calls file and kitctl write text.
inline std::string Utf8(const std::wstring& text)
{
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

// GetProcAddress gives a generic pointer; the detour through void(*)() states that the cast is intended.
template <typename Function>
Function ProcAs(FARPROC proc)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}

// A fresh calls file named by QS_KIT_CALLS for the lifetime of the object.
class CallsFile {
public:
    CallsFile()
    {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        m_path = std::wstring(folder) + L"qs_kit_calls_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
        DeleteFileW(m_path.c_str());
        SetEnvironmentVariableW(L"QS_KIT_CALLS", m_path.c_str());
    }
    ~CallsFile()
    {
        SetEnvironmentVariableW(L"QS_KIT_CALLS", nullptr);
        DeleteFileW(m_path.c_str());
    }
    CallsFile(const CallsFile&) = delete;
    CallsFile& operator=(const CallsFile&) = delete;

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(std::filesystem::path(m_path), std::ios::binary);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    std::wstring m_path;
};
