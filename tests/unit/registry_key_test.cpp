// Registry keys against the prefix's real registry.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "config/registry_key.h"

namespace {

// Exercises RegistryKey against real keys under HKEY_CURRENT_USER and checks its results with raw
// registry calls. The tests share this one path, so they delete the key before they start and
// again at the end, once their handles are closed. Values are written through the raw handle,
// which keeps the write side independent of the reading methods under test.
constexpr const wchar_t* kKey = L"Software\\KOLBA\\ORVA\\QsKeyTest";

// The size is in bytes and counts the terminator: "abc" is stored as 4 characters, 8 bytes.
void SetText(HKEY key, const wchar_t* name, const std::wstring& text)
{
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

TEST(RegistryKey, CreateOpenAndValues)
{
    // Removes what an aborted run may have left, since Create returns TRUE only for a new key. The
    // result is ignored because the key is normally absent.
    RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
    {
        RegistryKey fresh;
        EXPECT_TRUE(fresh.Create(HKEY_CURRENT_USER, kKey, nullptr, KEY_ALL_ACCESS));  // new key
        SetText(fresh.Handle(), L"short", L"abc");
        SetText(fresh.Handle(), L"long", std::wstring(149, L'x'));  // 300 bytes with the terminator
        const BYTE raw[4] = {'a', 0, 'b', 0};                       // stored without a terminator
        RegSetValueExW(fresh.Handle(), L"raw", 0, REG_SZ, raw, sizeof raw);
    }
    // With 1 and 0 as the last arguments the key opens with KEY_ALL_ACCESS, which the DeleteValue
    // calls below depend on.
    RegistryKey existing(HKEY_CURRENT_USER, kKey, 1, 0);
    EXPECT_TRUE(existing.IsOpen());
    EXPECT_EQ(existing.Access(), static_cast<REGSAM>(KEY_ALL_ACCESS));
    RegistryKey again;
    EXPECT_FALSE(again.Create(HKEY_CURRENT_USER, kKey, nullptr, KEY_READ));  // existing: FALSE, but open
    EXPECT_TRUE(again.IsOpen());

    // The last argument limits bytes, not characters, and 0 lifts the limit. A value over the
    // limit yields the default, not a truncated text.
    EXPECT_EQ(existing.QueryStringValue(L"short", L"d", 260), L"abc");
    EXPECT_EQ(existing.QueryStringValue(L"long", L"d", 260), L"d");  // does not fit 260 bytes
    EXPECT_EQ(existing.QueryStringValue(L"long", L"d", 0), std::wstring(149, L'x'));
    EXPECT_EQ(existing.QueryStringValue(L"raw", L"d", 260), L"ab");
    EXPECT_EQ(existing.QueryStringValue(L"missing", L"d", 260), L"d");

    std::wstring name = L"untouched";
    // Three values exist, so index 99 is past the end: the text form returns an empty string and
    // leaves the name alone.
    EXPECT_EQ(existing.EnumValue(99, name), L"");
    EXPECT_EQ(name, L"untouched");
    EXPECT_TRUE(existing.DeleteValue(L"short"));
    EXPECT_FALSE(existing.DeleteValue(L"short"));

    RegistryKey closed;
    EXPECT_EQ(closed.QueryStringValue(L"x", L"d", 260), L"d");
    EXPECT_FALSE(closed.DeleteValue(L"x"));
    // Both handles go first, because Windows keeps a deleted key until the last handle to it is
    // closed.
    existing.Close();
    again.Close();
    RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
}

TEST(RegistryKey, EnumValueReadsNamesAndDataOfAnyLength)
{
    RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
    const std::wstring longName(300, L'n');
    const std::wstring longData(5000, L'd');
    {
        RegistryKey key;
        key.Create(HKEY_CURRENT_USER, kKey, nullptr, KEY_ALL_ACCESS);
        SetText(key.Handle(), L"a", longData);  // sorted first here
        SetText(key.Handle(), longName.c_str(), L"named");
        // The missing high byte of the last character must read as zero, giving "od". REG_BINARY
        // shows that the value's type does not stop it being read as text.
        const BYTE odd[3] = {'o', 0, 'd'};  // odd length, no terminator
        RegSetValueExW(key.Handle(), L"z", 0, REG_BINARY, odd, sizeof odd);
    }
    RegistryKey key(HKEY_CURRENT_USER, kKey, 0, KEY_READ);
    std::map<std::wstring, std::wstring> seen;
    DWORD index = 0;
    // Any result other than success or the end of the list aborts the test, so the loop cannot
    // spin on an error. The final index equals the number of values.
    for (;; ++index) {
        std::wstring name;
        std::wstring data;
        const LONG rc = key.EnumValue(index, name, data);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS) << index;
        seen[name] = data;
    }
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(seen[L"a"], longData);
    EXPECT_EQ(seen[longName], L"named");
    EXPECT_EQ(seen[L"z"], std::wstring(L"o") + static_cast<wchar_t>('d'));
    std::wstring name = L"untouched";
    EXPECT_EQ(key.EnumValue(0, name), longData);  // the text form reads the same
    EXPECT_EQ(name, L"a");
    key.Close();
    RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
}

TEST(RegistryKey, OpeningAgainClosesTheKeyHeldBefore)
{
    RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
    RegistryKey key;
    key.Create(HKEY_CURRENT_USER, kKey, nullptr, KEY_ALL_ACCESS);
    struct Step {
        const char* what;
        BOOL (*reopen)(RegistryKey&);
    };
    const Step steps[] = {
        {"Open", [](RegistryKey& k) { return k.Open(HKEY_CURRENT_USER, L"Software", KEY_READ); }},
        {"Create", [](RegistryKey& k) { return k.Create(HKEY_CURRENT_USER, L"Software", nullptr, KEY_READ); }},
        {"failed Open", [](RegistryKey& k) { return k.Open(HKEY_CURRENT_USER, L"Software\\QsNoSuchKey", KEY_READ); }},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kKey, KEY_READ)) << step.what;
        // A plain copy of the handle's value, kept only to probe it after the wrapper has let go.
        const HKEY first = key.Handle();
        // The result is ignored: Create on an existing key and the failed Open both return FALSE,
        // yet each must still release the old handle.
        step.reopen(key);
        // Needed before the probe, since Windows may give the new key the number just freed, and
        // the old value would then answer through it.
        key.Close();
        // Both handles are closed now; had the first one leaked, it would still answer.
        EXPECT_NE(RegQueryInfoKeyW(first, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr),
                  ERROR_SUCCESS)
            << step.what;
    }
    RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
}
