// Bring-up of the driver's helper library with the kit's library and its incomplete variants, and registry
// keys that go through it while redirection is on.
#include <gtest/gtest.h>

#include "config/helper_library.h"
#include "config/reg_redirect.h"
#include "config/registry_key.h"
#include "support/paths.h"
#include "support/printers.h"
#include "support/text.h"

using namespace testenv;

namespace {

class HelperLibrary : public ::testing::Test {
protected:
    void TearDown() override
    {
        TermRegRedirect();
        DestroyHelperLibraryManager();
        g_fRegRedirect = 0;
    }
};

}  // namespace

TEST_F(HelperLibrary, BringUpNeedsAllTwentyOrdinals)
{
    struct Case {
        const wchar_t* file;
        int expected;
    };
    const Case cases[] = {
        {L"Q_DAUDF1.DLL", 1},
        {L"Q_DAUDF1_NO20.DLL", 0},  // the ANSI table lacks 20
        {L"Q_DAUDF1_NO3.DLL", 0},   // the wide table resolves, the ANSI one does not
        {L"NOT_THERE.DLL", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadHelperLibrary(REDIRECT_BY_LIBRARY, KitPath(c.file).c_str()), c.expected) << Narrow(c.file);
        DestroyHelperLibraryManager();
        EXPECT_FALSE(HelperLibraryLoaded());
    }
    EXPECT_EQ(LoadHelperLibrary(REDIRECT_BY_LIBRARY, nullptr), 0);
    EXPECT_EQ(LoadHelperLibrary(REDIRECT_BY_LIBRARY, L""), 0);
}

TEST_F(HelperLibrary, LibraryFindsTheNeighboursInItsOwnFolder)
{
    // Q_DAUDF1_NB.DLL imports from Q_SNBR.DLL next to it, in a folder no search order names.
    ASSERT_EQ(LoadHelperLibrary(REDIRECT_BY_LIBRARY, KitPath(L"Q_DAUDF1_NB.DLL").c_str()), 1);
    HKEY key = nullptr;
    ASSERT_EQ(HelperRegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(HelperRegCloseKey(key), ERROR_SUCCESS);  // through the neighbour
}

TEST_F(HelperLibrary, WideTableStaysResolvedWhenOnlyTheAnsiTableFails)
{
    ASSERT_EQ(LoadHelperLibrary(REDIRECT_BY_LIBRARY, KitPath(L"Q_DAUDF1_NO3.DLL").c_str()), 0);
    HKEY key = nullptr;
    ASSERT_EQ(HelperRegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(HelperRegCloseKey(key), 12);  // ordinal 7 lives in the unresolved ANSI table
    RegCloseKey(key);
}

TEST_F(HelperLibrary, SecondBringUpResolvesFromTheLoadedLibrary)
{
    ASSERT_EQ(LoadHelperLibrary(REDIRECT_BY_LIBRARY, KitPath(L"Q_DAUDF1.DLL").c_str()), 1);
    // The name no longer matters: the library that is loaded is used.
    EXPECT_EQ(LoadHelperLibrary(REDIRECT_BY_LIBRARY, L"C:\\nowhere\\X.DLL"), 1);
    EXPECT_TRUE(HelperLibraryLoaded());
}

TEST_F(HelperLibrary, FoundThroughTheDriverByPrinterDriverAndDataFile)
{
    ASSERT_TRUE(AddTestPrinter(L"Bench Helper", L"USB006"));
    const std::wstring dataFile = DriverDirectory() + L"\\QSBENCH.DAT";
    struct Case {
        int kind;
        std::wstring name;
        int expected;
    };
    const Case cases[] = {
        {REDIRECT_BY_PRINTER, L"Bench Helper", 1},
        {REDIRECT_BY_DRIVER, L"qs bench driver", 1},  // driver names match without regard to case
        {REDIRECT_BY_DATAFILE, dataFile, 1},
        {REDIRECT_BY_PRINTER, L"No Such Printer", 0},
        {REDIRECT_BY_DRIVER, L"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadHelperLibrary(c.kind, c.name.c_str()), c.expected) << Narrow(c.name);
        DestroyHelperLibraryManager();
    }
    HelperPathResolver resolver(REDIRECT_BY_DRIVER, L"No Such Driver");
    EXPECT_EQ(resolver.LibraryPath(), L"Q_DAUDF1.DLL");
    DeleteTestPrinter(L"Bench Helper");
}

TEST_F(HelperLibrary, BareNameIsNeverLoadedFromTheCurrentFolder)
{
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    const std::wstring folder = TempFolder() + L"qs_planted";
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(KitPath(L"Q_DAUDF1.DLL").c_str(), (folder + L"\\Q_DAUDF1.DLL").c_str(), FALSE));
    SetCurrentDirectoryW(folder.c_str());
    const int result = LoadHelperLibrary(REDIRECT_BY_DRIVER, L"No Such Driver");
    SetCurrentDirectoryW(current);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(HelperLibraryLoaded());
    DestroyHelperLibraryManager();
    DeleteFileW((folder + L"\\Q_DAUDF1.DLL").c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST_F(HelperLibrary, RedirectableKeyGoesThroughTheHelperOnlyWhileSwitchedOn)
{
    const wchar_t* subKey = L"Software\\KOLBA\\ORVA\\QsRedirectTest";
    // Switch on without a helper: every redirected open fails in the stub, a plain key still opens.
    g_fRegRedirect = 1;
    {
        RedirectableRegistryKey redirected(HKEY_CURRENT_USER, subKey, 1, 0);
        EXPECT_FALSE(redirected.IsOpen());
        RegistryKey plain(HKEY_CURRENT_USER, subKey, 1, 0);
        EXPECT_TRUE(plain.IsOpen());
    }
    g_fRegRedirect = 0;
    {
        RedirectableRegistryKey direct(HKEY_CURRENT_USER, subKey, 0, 0);
        EXPECT_TRUE(direct.IsOpen());
    }
    ASSERT_EQ(InitRegRedirect(REDIRECT_BY_LIBRARY, KitPath(L"Q_DAUDF1.DLL").c_str()), 1);
    EXPECT_EQ(InitRegRedirect(REDIRECT_BY_DRIVER, L"anything"), 1);  // already on
    {
        RedirectableRegistryKey viaHelper(HKEY_CURRENT_USER, subKey, 0, KEY_READ);
        EXPECT_TRUE(viaHelper.IsOpen());
        EXPECT_EQ(viaHelper.QueryStringValue(L"missing", L"dflt", 260), L"dflt");
    }
    EXPECT_EQ(InitRegRedirect(7, L"x"), 1);  // still on: kind is not looked at
    TermRegRedirect();
    EXPECT_EQ(g_fRegRedirect, 0);
    EXPECT_EQ(InitRegRedirect(7, L"x"), -1);
    RegDeleteKeyW(HKEY_CURRENT_USER, subKey);
}
