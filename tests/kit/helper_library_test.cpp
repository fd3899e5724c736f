/*
 * Loads the helper library's variants and looks up their entries by ordinal, first to see which
 * ordinals each one exports, then to call them. Ordinals 2, 4 and 7 are tried against real keys
 * under the current user's registry, while the other entries up to 20 need only return the "not
 * implemented" error. The registry test clears its keys both before and after its work.
 */
#include <gtest/gtest.h>

#include "contracts/helper_entry_points.h"
#include "kit_test_support.h"

namespace {

// The ordinals the program never calls; the called ones go through the contract's types.
using UnsupportedFn = LONG(WINAPI*)();

// MAKEINTRESOURCEA packs the number into the name argument, which makes GetProcAddress search by
// ordinal instead of by name. A null result means that the module does not export that ordinal.
FARPROC Ordinal(HMODULE module, int ordinal)
{
    return GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
}

constexpr const wchar_t* kTestKey = L"Software\\QsKitTests\\Helper";

// RegDeleteKeyW refuses a key that still has subkeys, so the child goes before its parent. The
// results are ignored because the keys may not exist yet.
void DeleteTestKeys()
{
    RegDeleteKeyW(HKEY_CURRENT_USER, kTestKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QsKitTests");
}

}  // namespace

TEST(KitHelperLibrary, EachVariantLacksExactlyItsOrdinal)
{
    struct Variant {
        const wchar_t* file;
        int missing;  // 0: none
    };
    const Variant variants[] = {{L"Q_DAUDF1.DLL", 0}, {L"Q_DAUDF1_NO20.DLL", 20}, {L"Q_DAUDF1_NO3.DLL", 3}};
    for (const auto& v : variants) {
        const UniqueModule module = LoadKitLibrary(v.file);
        ASSERT_TRUE(module) << KitFile(v.file) << " error " << GetLastError();
        // The loop goes one past the last ordinal: 21 must be absent from every variant. For the
        // variant lacking 20, both 20 and 21 are expected to be null.
        for (int ordinal = 1; ordinal <= 21; ++ordinal) {
            const bool expected = ordinal <= 20 && ordinal != v.missing;
            EXPECT_EQ(Ordinal(module.get(), ordinal) != nullptr, expected) << v.file << " ordinal " << ordinal;
        }
    }
}

TEST(KitHelperLibrary, OrdinalsNotCalledByTheProgramFail)
{
    const UniqueModule module = LoadKitLibrary(L"Q_DAUDF1.DLL");
    ASSERT_TRUE(module);
    for (int ordinal = 1; ordinal <= 20; ++ordinal) {
        // These three take arguments and do real work, so they must not be called through the type
        // without parameters.
        if (ordinal == 2 || ordinal == 4 || ordinal == 7) continue;
        const auto entry = ProcAs<UnsupportedFn>(Ordinal(module.get(), ordinal));
        ASSERT_NE(entry, nullptr) << ordinal;
        EXPECT_EQ(entry(), ERROR_CALL_NOT_IMPLEMENTED) << ordinal;
    }
}

TEST(KitHelperLibrary, OrdinalsTwoFourSevenCreateOpenAndCloseRealKeys)
{
    const UniqueModule module = LoadKitLibrary(L"Q_DAUDF1.DLL");
    ASSERT_TRUE(module);
    const auto create = ProcAs<HelperCreateKeyEntry>(Ordinal(module.get(), 2));
    const auto open = ProcAs<HelperOpenKeyEntry>(Ordinal(module.get(), 4));
    const auto close = ProcAs<HelperCloseKeyEntry>(Ordinal(module.get(), 7));
    // Keys left by an interrupted run would make the first create report an existing key instead
    // of a new one.
    DeleteTestKeys();

    // Created twice: new, then existing; each handle is closed through ordinal 7.
    for (DWORD expected : {DWORD{REG_CREATED_NEW_KEY}, DWORD{REG_OPENED_EXISTING_KEY}}) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        ASSERT_EQ(create(HKEY_CURRENT_USER, kTestKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                         &key, &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, expected);
        EXPECT_EQ(close(key), ERROR_SUCCESS);
    }

    // A value written through a key opened by ordinal 4 is seen through the plain registry.
    HKEY key = nullptr;
    ASSERT_EQ(open(HKEY_CURRENT_USER, kTestKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    const DWORD written = 42;
    EXPECT_EQ(RegSetValueExW(key, L"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&written), sizeof(written)),
              ERROR_SUCCESS);
    EXPECT_EQ(close(key), ERROR_SUCCESS);
    DWORD read = 0;
    DWORD size = sizeof(read);
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, kTestKey, L"V", RRF_RT_REG_DWORD, nullptr, &read, &size), ERROR_SUCCESS);
    EXPECT_EQ(read, written);

    HKEY missing = nullptr;
    EXPECT_EQ(open(HKEY_CURRENT_USER, L"Software\\QsKitTests\\Absent", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    DeleteTestKeys();
}
