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
// The registry view a driver package's installer writes below HKEY_LOCAL_MACHINE: the system's own. On a
// 64-bit system that is the 64-bit view, which a 32-bit program's plain view does not show; on a 32-bit
// system the flag changes nothing.
constexpr REGSAM kInstallerView = KEY_WOW64_64KEY;

class ScratchKey {
public:
    // Deleted with everything below it now and again at the end, in the given view (0: the plain one).
    ScratchKey(HKEY root, std::wstring subKey, REGSAM view = 0);
    ~ScratchKey();
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;
    const std::wstring& Path() const { return m_subKey; }

private:
    void Delete() const;

    HKEY m_root;
    std::wstring m_subKey;
    REGSAM m_view;
};

}  // namespace testenv
