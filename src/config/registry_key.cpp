#include "config/registry_key.h"

#include "config/helper_library.h"
#include "config/reg_redirect.h"

#include <memory>
#include <new>

namespace {

// Zeroed heap block released when the operation ends.
struct HeapBlock {
    explicit HeapBlock(SIZE_T bytes) : p(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes)) {}
    ~HeapBlock()
    {
        if (p != nullptr) HeapFree(GetProcessHeap(), 0, p);
    }
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
    void* p;
};

}  // namespace

RegistryKey::RegistryKey(HKEY root, const wchar_t* subKey, int create, REGSAM access)
{
    if (access == 0) access = create ? KEY_ALL_ACCESS : KEY_READ;
    if (create) {
        Create(root, subKey, nullptr, access);
    } else {
        m_fOpen = RegOpenKeyExW(root, subKey, 0, access, &m_hKey) == ERROR_SUCCESS ? 1 : 0;
        if (!m_fOpen) m_hKey = nullptr;
        m_samDesired = access;
    }
}

RegistryKey::~RegistryKey()
{
    Close();
}

BOOL RegistryKey::Create(HKEY root, const wchar_t* subKey, wchar_t* className, REGSAM access)
{
    DWORD disposition = 0;
    const LONG rc = RegCreateKeyExW(root, subKey, 0, className, REG_OPTION_NON_VOLATILE, access, nullptr, &m_hKey,
                                    &disposition);
    m_fOpen = rc == ERROR_SUCCESS ? 1 : 0;
    if (!m_fOpen) m_hKey = nullptr;
    m_samDesired = access;
    return m_fOpen && disposition == REG_CREATED_NEW_KEY;
}

BOOL RegistryKey::Open(HKEY root, const wchar_t* subKey, REGSAM access)
{
    if (access == 0) access = KEY_READ;
    m_fOpen = RegOpenKeyExW(root, subKey, 0, access, &m_hKey) == ERROR_SUCCESS ? 1 : 0;
    if (!m_fOpen) m_hKey = nullptr;
    m_samDesired = access;
    return m_fOpen;
}

void RegistryKey::Close()
{
    if (m_hKey != nullptr) RegCloseKey(m_hKey);
    m_hKey = nullptr;
    m_fOpen = 0;
}

WideString RegistryKey::EnumValue(DWORD index, WideString& name) const
{
    if (!m_fOpen || m_hKey == nullptr) return {};
    HeapBlock nameBlock(512);
    HeapBlock dataBlock(512);
    if (nameBlock.p == nullptr || dataBlock.p == nullptr) return {};
    DWORD nameLength = 256;
    DWORD dataSize = 256;
    if (RegEnumValueW(m_hKey, index, static_cast<wchar_t*>(nameBlock.p), &nameLength, nullptr, nullptr,
                      static_cast<BYTE*>(dataBlock.p), &dataSize) != ERROR_SUCCESS)
        return {};
    name.assign(static_cast<const wchar_t*>(nameBlock.p));
    return WideString(static_cast<const wchar_t*>(dataBlock.p));
}

BOOL RegistryKey::DeleteValue(const wchar_t* name) const
{
    return m_fOpen && m_hKey != nullptr && RegDeleteValueW(m_hKey, name) == ERROR_SUCCESS;
}

WideString RegistryKey::QueryStringValue(const wchar_t* name, const wchar_t* defaultValue, DWORD byteCapacity) const
{
    const WideString fallback = defaultValue != nullptr ? defaultValue : L"";
    if (!m_fOpen || m_hKey == nullptr) return fallback;
    DWORD size = byteCapacity;
    if (size == 0) {
        if (RegQueryValueExW(m_hKey, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
            return fallback;
    }
    // Extra zero bytes terminate data stored without a terminator of its own, also after an odd byte count.
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size + 4]());
    if (!block) return fallback;
    if (RegQueryValueExW(m_hKey, name, nullptr, nullptr, block.get(), &size) != ERROR_SUCCESS) return fallback;
    return WideString(reinterpret_cast<const wchar_t*>(block.get()));
}

RedirectableRegistryKey::RedirectableRegistryKey(HKEY root, const wchar_t* subKey, int create, REGSAM access)
{
    if (access == 0) access = create ? KEY_ALL_ACCESS : KEY_READ;
    if (!g_fRegRedirect) {
        if (create)
            Create(root, subKey, nullptr, access);
        else
            Open(root, subKey, access);
        return;
    }
    LONG rc;
    if (create) {
        DWORD disposition = 0;
        rc = HelperRegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &m_hKey,
                                   &disposition);
    } else {
        rc = HelperRegOpenKeyExW(root, subKey, 0, access, &m_hKey);
    }
    m_fOpen = rc == ERROR_SUCCESS ? 1 : 0;
    if (!m_fOpen) m_hKey = nullptr;
    m_samDesired = access;
}

RedirectableRegistryKey::~RedirectableRegistryKey()
{
    Close();
}

void RedirectableRegistryKey::Close()
{
    if (g_fRegRedirect) {
        if (m_hKey != nullptr) HelperRegCloseKey(m_hKey);
    } else if (m_hKey != nullptr) {
        RegCloseKey(m_hKey);
    }
    m_hKey = nullptr;
    m_fOpen = 0;
}
