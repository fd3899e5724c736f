#pragma once
// Shared by the kit's tests: where the kit was built, loading its libraries, and the calls file its
// recording libraries append to (see kit/README.md).
#include <windows.h>

#include <filesystem>
#include <fstream>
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
