#include "config/registry_key.h"

#include "config/helper_library.h"
#include "config/reg_redirect.h"

#include <memory>
#include <new>

namespace {

// A value name has at most 16,383 characters.
constexpr DWORD kMaxValueNameChars = 16384;
constexpr DWORD kFirstDataBytes = 512;
constexpr DWORD kTerminatorBytes = 4;
constexpr int kDataAttempts = 4;

}  // namespace

RegistryKey::RegistryKey(HKEY root, const wchar_t* subKey, int create, REGSAM access)
{
    if (access == 0) access = create ? KEY_ALL_ACCESS : KEY_READ;
    if (create) {
        Create(root, subKey, nullptr, access);
    } else {
        m_fOpen = RegOpenKeyExW(root, subKey, 0, access, m_key.put()) == ERROR_SUCCESS;
        if (!m_fOpen) (void)m_key.release();  // a failed open leaves no key to close
        m_samDesired = access;
    }
}

BOOL RegistryKey::Create(HKEY root, const wchar_t* subKey, wchar_t* className, REGSAM access)
{
    Close();
    DWORD disposition = 0;
    const LONG rc = RegCreateKeyExW(root, subKey, 0, className, REG_OPTION_NON_VOLATILE, access, nullptr, m_key.put(),
                                    &disposition);
    m_fOpen = rc == ERROR_SUCCESS;
    if (!m_fOpen) (void)m_key.release();  // a failed create leaves no key to close
    m_samDesired = access;
    return m_fOpen && disposition == REG_CREATED_NEW_KEY;
}

BOOL RegistryKey::Open(HKEY root, const wchar_t* subKey, REGSAM access)
{
    if (access == 0) access = KEY_READ;
    Close();
    m_fOpen = RegOpenKeyExW(root, subKey, 0, access, m_key.put()) == ERROR_SUCCESS;
    if (!m_fOpen) (void)m_key.release();  // a failed open leaves no key to close
    m_samDesired = access;
    return m_fOpen;
}

void RegistryKey::Close() noexcept
{
    m_key.reset();
    m_helperKey.reset();
    m_fOpen = false;
}

WideString RegistryKey::EnumValue(DWORD index, WideString& name) const
{
    WideString data;
    (void)EnumValue(index, name, data);  // unread: data stays empty, as documented
    return data;
}

LONG RegistryKey::EnumValue(DWORD index, WideString& name, WideString& data) const
{
    if (!m_fOpen || Handle() == nullptr) return ERROR_INVALID_HANDLE;
    // Any name the registry allows fits; Wine does not report the length of one that does not.
    const UniqueHeapMem nameBlock = AllocateZeroed(kMaxValueNameChars * sizeof(wchar_t));
    if (!nameBlock) return ERROR_NOT_ENOUGH_MEMORY;
    DWORD dataSize = kFirstDataBytes;
    // The data's size is learnt from the answer; a value that grows in between is asked for again.
    for (int attempt = 0; attempt < kDataAttempts; ++attempt) {
        // Zero bytes after the data terminate a value stored without a terminator, even one of odd length.
        const UniqueHeapMem dataBlock = AllocateZeroed(static_cast<SIZE_T>(dataSize) + kTerminatorBytes);
        if (!dataBlock) return ERROR_NOT_ENOUGH_MEMORY;
        DWORD nameLength = kMaxValueNameChars;
        DWORD size = dataSize;
        const LONG rc = RegEnumValueW(Handle(), index, static_cast<wchar_t*>(nameBlock.get()), &nameLength, nullptr,
                                      nullptr, static_cast<BYTE*>(dataBlock.get()), &size);
        if (rc == ERROR_MORE_DATA && size > dataSize && size <= MAXDWORD - kTerminatorBytes) {
            dataSize = size;
            continue;
        }
        if (rc != ERROR_SUCCESS) return rc;
        name.assign(static_cast<const wchar_t*>(nameBlock.get()));
        data.assign(static_cast<const wchar_t*>(dataBlock.get()));
        return ERROR_SUCCESS;
    }
    return ERROR_MORE_DATA;
}

BOOL RegistryKey::DeleteValue(const wchar_t* name) const
{
    return m_fOpen && Handle() != nullptr && RegDeleteValueW(Handle(), name) == ERROR_SUCCESS;
}

WideString RegistryKey::QueryStringValue(const wchar_t* name, const wchar_t* defaultValue, DWORD byteCapacity) const
{
    WideString fallback = defaultValue != nullptr ? defaultValue : L"";  // not const: returned by move
    if (!m_fOpen || Handle() == nullptr) return fallback;
    DWORD size = byteCapacity;
    if (size == 0) {
        if (RegQueryValueExW(Handle(), name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
            return fallback;
    }
    // Extra zero bytes terminate data stored without a terminator of its own, also after an odd byte count.
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size + 4]());
    if (!block) return fallback;
    if (RegQueryValueExW(Handle(), name, nullptr, nullptr, block.get(), &size) != ERROR_SUCCESS) return fallback;
    return WideString(reinterpret_cast<const wchar_t*>(block.get()));
}

RedirectableRegistryKey::RedirectableRegistryKey(HKEY root, const wchar_t* subKey, int create, REGSAM access)
{
    if (access == 0) access = create ? KEY_ALL_ACCESS : KEY_READ;
    if (!g_fRegRedirect) {
        if (create)
            Create(root, subKey, nullptr, access);
        else
            (void)Open(root, subKey, access);  // IsOpen tells
        return;
    }
    LONG rc;
    if (create) {
        DWORD disposition = 0;
        rc = HelperRegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                   m_helperKey.put(), &disposition);
    } else {
        rc = HelperRegOpenKeyExW(root, subKey, 0, access, m_helperKey.put());
    }
    m_fOpen = rc == ERROR_SUCCESS;
    if (!m_fOpen) (void)m_helperKey.release();  // a failed open leaves no key to close
    m_samDesired = access;
}

bool ReadDword(HKEY key, const wchar_t* name, DWORD* value)
{
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS)
        return false;
    *value = data;
    return true;
}
