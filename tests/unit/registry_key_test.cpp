// Registry keys against the prefix's real registry.
#include <gtest/gtest.h>

#include "config/registry_key.h"

namespace {

constexpr const wchar_t* kKey = L"Software\\KOLBA\\ORVA\\QsKeyTest";

void SetText(HKEY key, const wchar_t* name, const std::wstring& text)
{
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

TEST(RegistryKey, CreateOpenAndValues)
{
    RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
    {
        RegistryKey fresh;
        EXPECT_TRUE(fresh.Create(HKEY_CURRENT_USER, kKey, nullptr, KEY_ALL_ACCESS));  // new key
        SetText(fresh.m_hKey, L"short", L"abc");
        SetText(fresh.m_hKey, L"long", std::wstring(149, L'x'));  // 300 bytes with the terminator
        const BYTE raw[4] = {'a', 0, 'b', 0};                      // stored without a terminator
        RegSetValueExW(fresh.m_hKey, L"raw", 0, REG_SZ, raw, sizeof raw);
    }
    RegistryKey existing(HKEY_CURRENT_USER, kKey, 1, 0);
    EXPECT_EQ(existing.m_fOpen, 1);
    EXPECT_EQ(existing.m_samDesired, static_cast<REGSAM>(KEY_ALL_ACCESS));
    RegistryKey again;
    EXPECT_FALSE(again.Create(HKEY_CURRENT_USER, kKey, nullptr, KEY_READ));  // existing: FALSE, but open
    EXPECT_EQ(again.m_fOpen, 1);

    EXPECT_EQ(existing.QueryStringValue(L"short", L"d", 260), L"abc");
    EXPECT_EQ(existing.QueryStringValue(L"long", L"d", 260), L"d");  // does not fit 260 bytes
    EXPECT_EQ(existing.QueryStringValue(L"long", L"d", 0), std::wstring(149, L'x'));
    EXPECT_EQ(existing.QueryStringValue(L"raw", L"d", 260), L"ab");
    EXPECT_EQ(existing.QueryStringValue(L"missing", L"d", 260), L"d");

    std::wstring name = L"untouched";
    EXPECT_EQ(existing.EnumValue(99, name), L"");
    EXPECT_EQ(name, L"untouched");
    EXPECT_TRUE(existing.DeleteValue(L"short"));
    EXPECT_FALSE(existing.DeleteValue(L"short"));

    RegistryKey closed;
    EXPECT_EQ(closed.QueryStringValue(L"x", L"d", 260), L"d");
    EXPECT_FALSE(closed.DeleteValue(L"x"));
    existing.Close();
    again.Close();
    RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
}
