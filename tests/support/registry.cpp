/*
 * Sets, finds and deletes the current user's start-up values, and clears a scratch key through one
 * Delete that its constructor and destructor share. Only SetRunValue and RunValueExists report a
 * failure; the deletions pass over a missing key silently.
 */
#include "support/registry.h"

#include <utility>

#include "base/unique_handle.h"
#include "config/startup_registration.h"

namespace testenv {

bool SetRunValue(const std::wstring& name, const std::wstring& data)
{
    UniqueRegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, startup_registration::kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    // The size is in bytes and counts the ending null: a text of 3 characters is stored as 8
    // bytes.
    return RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RunValueExists(const std::wstring& name)
{
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, startup_registration::kRunKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return false;
    return RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void DeleteRunValue(const std::wstring& name)
{
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, startup_registration::kRunKey, 0, KEY_ALL_ACCESS, key.put()) == ERROR_SUCCESS)
        RegDeleteValueW(key.get(), name.c_str());
}

ScratchKey::ScratchKey(HKEY root, std::wstring subKey, REGSAM view)
    : m_root(root), m_subKey(std::move(subKey)), m_view(view)
{
    Delete();
}

ScratchKey::~ScratchKey()
{
    Delete();
}

void ScratchKey::Delete() const
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(m_root, m_subKey.c_str(), 0, KEY_ALL_ACCESS | m_view, &key) == ERROR_SUCCESS) {
        // With a null subkey this empties the open key but leaves the key itself for
        // RegDeleteKeyExW below, which refuses a key that still has subkeys.
        RegDeleteTreeW(key, nullptr);
        RegCloseKey(key);
    }
    RegDeleteKeyExW(m_root, m_subKey.c_str(), m_view, 0);
}

}  // namespace testenv
