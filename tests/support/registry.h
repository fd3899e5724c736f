#pragma once
// The current user's start-up registrations, and registry keys a test writes and must not leave behind.
#include <windows.h>

#include <string>

namespace testenv {

bool SetRunValue(const std::wstring& name, const std::wstring& data);
bool RunValueExists(const std::wstring& name);
void DeleteRunValue(const std::wstring& name);

// A registry key with all it holds, deleted when the guard is made (a test starts without it) and again when
// it ends, so a test that writes below it leaves nothing behind.
class ScratchKey {
public:
    ScratchKey(HKEY root, std::wstring subKey);
    ~ScratchKey();
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;
    const std::wstring& Path() const { return m_subKey; }

private:
    HKEY m_root;
    std::wstring m_subKey;
};

}  // namespace testenv
