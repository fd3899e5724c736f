#pragma once
// A registry key opened or created with the Windows registry functions, with the few value operations
// the program needs. RedirectableRegistryKey can reach keys through the driver's helper library.
#include <windows.h>

#include "base/bounded_text.h"
#include "base/unique_handle.h"
#include "config/helper_library.h"

class RegistryKey {
public:
    RegistryKey() noexcept = default;
    RegistryKey(HKEY root, const wchar_t* subKey, int create, REGSAM access);
    virtual ~RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Both close a key the object still holds first. Create is TRUE only for a key it created anew; an
    // existing key is opened all the same.
    BOOL Create(HKEY root, const wchar_t* subKey, wchar_t* className, REGSAM access);
    [[nodiscard]] BOOL Open(HKEY root, const wchar_t* subKey, REGSAM access);
    // Closes the key the way it was opened: by the registry, or through the helper library.
    void Close() noexcept;

    bool IsOpen() const noexcept { return m_fOpen; }
    HKEY Handle() const noexcept { return m_helperKey ? m_helperKey.get() : m_key.get(); }
    REGSAM Access() const noexcept { return m_samDesired; }

    // The index-th value's data as text, whatever the length of its name and data; empty when it cannot
    // be read, and name is then left as it was.
    WideString EnumValue(DWORD index, WideString& name) const;
    // The same with the registry's answer: ERROR_SUCCESS with name and data set, ERROR_NO_MORE_ITEMS past
    // the last value, or the error that kept this value from being read (name and data left as they were).
    [[nodiscard]] LONG EnumValue(DWORD index, WideString& name, WideString& data) const;
    [[nodiscard]] BOOL DeleteValue(const wchar_t* name) const;
    WideString QueryStringValue(const wchar_t* name, const wchar_t* defaultValue, DWORD byteCapacity) const;

protected:
    UniqueRegKey m_key;              // opened by the registry
    UniqueHelperRegKey m_helperKey;  // opened through the helper library
    bool m_fOpen = false;
    REGSAM m_samDesired = 0;
};

// A 32-bit number from an open key, 4 bytes whatever the value's type; the target keeps its value when the
// read fails.
[[nodiscard]] bool ReadDword(HKEY key, const wchar_t* name, DWORD* value);

// Goes through the driver's helper library while registry redirection is on; otherwise exactly a RegistryKey.
class RedirectableRegistryKey : public RegistryKey {
public:
    RedirectableRegistryKey(HKEY root, const wchar_t* subKey, int create, REGSAM access);
};
