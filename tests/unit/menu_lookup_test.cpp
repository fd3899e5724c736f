// The driver-defined menu's lookups: their rules over setup data handed in as bytes, and the frame's lookups
// against a real printer of a bench driver (the ink-ordering and driver-update programs and items, read from
// the driver's setup data and the registry).
#include <gtest/gtest.h>

#include <string>

#include "config/driver_menu_keys.h"
#include "frame/main_frame.h"
#include "frame/menu_lookup.h"
#include "support/popup_probe.h"
#include "support/printers.h"
#include "support/registry.h"
#include "unit/setup_bytes.h"

using namespace testenv;

namespace {

constexpr const wchar_t* kPrinter = L"Bench Popup Lookup";
constexpr const wchar_t* kDriver = L"QS Popup Lookup";
// The name is the driver name with " IO_URL" behind it. IsEnableInkOrder answers by the existence
// of this key alone, so the test creates it without a single value and TearDown removes it.
constexpr const wchar_t* kInkOrderKey = L"Software\\KOLBA\\QS Popup Lookup IO_URL";
constexpr const wchar_t* kBytesDriver = kSetupBytesDriver;

// Reads an item's command by the same steps a lookup needs: the key path from the driver name, the
// value name from the id. A path or name that cannot be formatted gives "-", which keeps that
// failure apart from the empty text of an item that does not exist.
std::wstring MenuCommand(const SetupDataSource& source, const wchar_t* driver, UINT id)
{
    wchar_t keyPath[260];
    wchar_t valueName[16];
    if (!FormatMenuKeyPath(keyPath, 260, driver) || !FormatMenuValueName(valueName, 16, id)) return L"-";
    return source.Value(keyPath, valueName);
}

// Each test installs its own driver values through Install before it asks the frame anything.
// TearDown removes the printer and the ink-ordering key even after a failed check, so the next
// test starts without them.
class MenuLookup : public ::testing::Test {
protected:
    void TearDown() override
    {
        DeleteTestPrinter(kPrinter);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kInkOrderKey);
    }
    // A frame for the printer of a driver with these values.
    void Install(const std::string& driverValues, const std::string& menuValues = "")
    {
        // An ASSERT returns from the function it stands in, which must be void: a failure here
        // ends Install, while the calling test runs on.
        ASSERT_TRUE(InstallPopupDriver({kDriver, L"QSPOPLKP", kPopupLibrary, driverValues, menuValues}));
        ASSERT_TRUE(AddTestPrinter(kPrinter, L"USB034", kDriver));
        // The frame's lookups take neither a printer nor a driver, so both names are put straight
        // into its members.
        ASSERT_TRUE(CopyBounded(m_frame.m_szPrinterName, kPrinter));
        ASSERT_TRUE(CopyBounded(m_frame.m_szDriverName, kDriver));
    }
    CMainFrame m_frame;
};

}  // namespace

TEST_F(MenuLookup, InkOrderingProgramIsTheUpperCaseFileName)
{
    Install(DriverValue("DepExe", "C:\\Prog\\order.Exe"));
    // The old text shows that a successful call really writes the buffer.
    wchar_t name[260] = L"stale";
    EXPECT_TRUE(m_frame.GetDepExeName(name, 260));
    EXPECT_STREQ(name, L"ORDER.EXE");
    wchar_t small[4] = L"abc";
    EXPECT_FALSE(m_frame.GetDepExeName(small, 4));  // "ORDER.EXE" does not fit
    EXPECT_FALSE(m_frame.GetDepExeName(nullptr, 260));
}

TEST_F(MenuLookup, InkOrderingItemNamesTheProgramAndMenu)
{
    // The two items differ in the switch and in case. The name asked for is upper case while item
    // 931 is stored in lower case, so a match proves that the stored command is upper-cased before
    // the comparison.
    Install(DriverValue("DepExe", "C:\\Prog\\Order.exe"),
            MenuValue("930", "C:\\Prog\\ORDER.EXE") + MenuValue("931", "c:\\prog\\order.exe /Menu"));
    EXPECT_TRUE(m_frame.IsInkOrderMenu(931, L"ORDER.EXE"));
    EXPECT_FALSE(m_frame.IsInkOrderMenu(930, L"ORDER.EXE"));  // without "MENU"
    EXPECT_FALSE(m_frame.IsInkOrderMenu(932, L"ORDER.EXE"));  // no such item
    EXPECT_FALSE(m_frame.IsInkOrderMenu(931, L""));
    EXPECT_FALSE(m_frame.IsInkOrderMenu(931, nullptr));
    // The search gives the first item the single question answers TRUE for.
    EXPECT_EQ(m_frame.FindInkOrderMenu(920, 998, L"ORDER.EXE"), 931u);
    // Both ends of the range count: 931 to 931 still finds the item, 920 to 930 stops one short of
    // it. 0 means that no item was found.
    EXPECT_EQ(m_frame.FindInkOrderMenu(931, 931, L"ORDER.EXE"), 931u);
    EXPECT_EQ(m_frame.FindInkOrderMenu(920, 930, L"ORDER.EXE"), 0u);
    EXPECT_EQ(m_frame.FindInkOrderMenu(932, 998, L"ORDER.EXE"), 0u);
    EXPECT_EQ(m_frame.FindInkOrderMenu(920, 998, L""), 0u);

    // Where the registry has the menu key, it alone answers, for every item of the search.
    const ScratchKey driverKey(HKEY_LOCAL_MACHINE, L"Software\\KOLBA\\ORVA\\Driver\\QS Popup Lookup");
    // Up to here the commands came from the driver's setup data. Creating the menu key switches
    // the source for the same driver and the same frame, without a new Install.
    HKEY menu = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (driverKey.Path() + L"\\Menu").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &menu, nullptr),
              ERROR_SUCCESS);
    const std::wstring command = L"C:\\Prog\\Order.exe /menu";
    // The size of a REG_SZ value is in bytes and includes the closing zero: 23 characters and the
    // zero make 24 * 2 = 48 bytes.
    EXPECT_EQ(RegSetValueExW(menu, L"935", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                             static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(menu);
    // Item 931 still stands in the setup data, yet the search passes over it: a value missing
    // under the registry key is not looked up in the setup data. 935 is therefore the first match.
    EXPECT_EQ(m_frame.FindInkOrderMenu(920, 998, L"ORDER.EXE"), 935u);
    EXPECT_TRUE(m_frame.IsInkOrderMenu(935, L"ORDER.EXE"));
    EXPECT_FALSE(m_frame.IsInkOrderMenu(931, L"ORDER.EXE"));

    EXPECT_FALSE(m_frame.IsEnableInkOrder());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInkOrderKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(m_frame.IsEnableInkOrder());
}

TEST_F(MenuLookup, DriverUpdateProgramGivesNameAndFolder)
{
    // DRIVERDIR stands for the driver directory and the quoted part is appended to it, so the
    // folder expected below is that directory with a closing backslash.
    Install(DriverValue("DriverUpdateName", "DRIVERDIR+\"\\qsUpd.exe\""),
            MenuValue("930", "%sQsUpd.exe /silent") + MenuValue("931", "C:\\x\\other.exe"));
    const std::wstring folder = DriverDirectory() + L"\\";
    wchar_t name[260] = {};
    wchar_t path[260] = {};
    ASSERT_TRUE(m_frame.GetDriverUpdateExeName(name, 260, path, 260));
    EXPECT_STREQ(name, L"QSUPD.EXE");
    EXPECT_EQ(std::wstring(path), folder);
    EXPECT_TRUE(m_frame.GetDriverUpdateExeName(name, 10));  // the folder is optional
    // "QSUPD.EXE" has 9 characters and needs a tenth place for the zero.
    EXPECT_FALSE(m_frame.GetDriverUpdateExeName(name, 9));
    EXPECT_TRUE(m_frame.GetDriverUpdateExeName(name, 260, path, folder.size() + 1));
    // One place less than the folder and its zero need makes the whole call fail. The folder is
    // then emptied, not cut, so no caller can go on with half a path.
    EXPECT_FALSE(m_frame.GetDriverUpdateExeName(name, 260, path, folder.size()));
    EXPECT_STREQ(path, L"");

    // By id the command is compared without regard to case, as a command text exactly as stored.
    EXPECT_TRUE(m_frame.IsDriverUpdateMenu(930u, L"QSUPD.EXE"));
    EXPECT_FALSE(m_frame.IsDriverUpdateMenu(931u, L"QSUPD.EXE"));
    EXPECT_FALSE(m_frame.IsDriverUpdateMenu(930u, L""));
    // No name is passed here: the frame has to get the program's name from the driver first and
    // then compare the item's command with it.
    EXPECT_TRUE(m_frame.IsDriverUpdateItem(930));
    EXPECT_FALSE(m_frame.IsDriverUpdateItem(931));
    EXPECT_TRUE(m_frame.IsDriverUpdateMenu(L"%sQSUPD.EXE /silent", L"QSUPD.EXE"));
    // The overload for a command text does not change case: "QsUpd.exe" does not contain
    // "QSUPD.EXE". A caller has to upper-case the command first, as in the line before.
    EXPECT_FALSE(m_frame.IsDriverUpdateMenu(L"%sQsUpd.exe /silent", L"QSUPD.EXE"));
    EXPECT_FALSE(m_frame.IsDriverUpdateMenu(L"", L"QSUPD.EXE"));
    EXPECT_FALSE(m_frame.IsDriverUpdateMenu(L"QSUPD.EXE", L""));

    // Installing again under the same names replaces the driver by one without values. With no
    // program name to compare with, item 930 is no longer recognised.
    Install("");
    EXPECT_FALSE(m_frame.GetDriverUpdateExeName(name, 260, path, 260));
    EXPECT_FALSE(m_frame.IsDriverUpdateItem(930));
}

// Needs no printer and no registry: the setup data is built in memory for kBytesDriver and handed
// to the lookup directly.
TEST(MenuLookupRules, InkOrderingProgramIsTheUpperCaseFileNameOfDepExe)
{
    struct Case {
        std::string value;  // "DepExe"; empty for none
        std::size_t capacity;
        BOOL result;
        const wchar_t* name;
    };
    // TRUE tells that the value was read, not that it holds a name: a bare file name and a path
    // ending in a backslash both give TRUE with an empty name. The item lookups answer FALSE for
    // an empty name, so such a value matches no item. The longest path accepted here has 3 + 250 +
    // 6 = 259 characters.
    const Case cases[] = {
        {"C:\\Prog\\order.Exe", 260, TRUE, L"ORDER.EXE"},
        {"\\\\server\\share\\Order_2.exe", 260, TRUE, L"ORDER_2.EXE"},
        {"order.exe", 260, TRUE, L""},  // no folder: no name to recognise the item by
        {"C:\\Prog\\", 260, TRUE, L""},
        {"", 260, FALSE, L""},
        {"C:\\" + std::string(256, 'p') + "\\o.exe", 260, FALSE, L""},  // 263 characters
        {"C:\\" + std::string(250, 'p') + "\\o.exe", 260, TRUE, L"O.EXE"},
        {"C:\\Prog\\order.exe", 10, TRUE, L"ORDER.EXE"},
        {"C:\\Prog\\order.exe", 9, FALSE, L""},
        {"DRIVERDIR+\"\\dep.exe\"", 260, TRUE, L"DEP.EXE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value + " in " + std::to_string(c.capacity));
        // An empty value in the table means setup data without any "DepExe", not a "DepExe" with
        // empty text.
        const SetupDataSource data = SetupBytes(c.value.empty() ? "" : DriverValue("DepExe", c.value));
        wchar_t name[260] = L"stale";
        // The buffer has 260 places in every case; only the capacity passed in changes, so it
        // alone sets the limit. On failure the old text must be gone as well.
        EXPECT_EQ(menu_lookup::GetDepExeName(data, kBytesDriver, name, c.capacity), c.result);
        EXPECT_STREQ(name, c.name);
    }
    const SetupDataSource data = SetupBytes(DriverValue("DepExe", "C:\\Prog\\order.exe"));
    wchar_t name[260] = L"stale";
    EXPECT_FALSE(menu_lookup::GetDepExeName(data, L"Other Driver", name, 260));
    EXPECT_FALSE(menu_lookup::GetDepExeName(data, kBytesDriver, nullptr, 260));
    // With the 27 characters of "Software\KOLBA\ORVA\Driver\" in front, 240 letters make a key
    // path of 267 characters, more than 260.
    EXPECT_FALSE(menu_lookup::GetDepExeName(data, (std::wstring(240, L'd')).c_str(), name, 260));
}

TEST(MenuLookupRules, DriverUpdateProgramGivesUpperCaseNameAndItsFolder)
{
    struct Case {
        std::string value;  // "DriverUpdateName"; empty for none
        BOOL result;
        std::wstring name;
        std::wstring folder;
    };
    // Only the name is upper-cased; the folder keeps its case. Unlike "DepExe", a bare file name
    // is still a name here, with an empty folder. The longest folder follows from the path
    // splitting: without "C:", 253 letters between two backslashes are 255 characters and fit, 254
    // letters make 256 and the call fails.
    const Case cases[] = {
        {"DRIVERDIR+\"\\qsUpd.exe\"", TRUE, L"QSUPD.EXE", L"C:\\drv\\"},
        {"C:\\Tools\\Upd\\setup", TRUE, L"SETUP", L"C:\\Tools\\Upd\\"},
        {"upd.exe", TRUE, L"UPD.EXE", L""},
        {"C:\\" + std::string(253, 'd') + "\\Q_SUPD.EXE", TRUE, L"Q_SUPD.EXE",
         L"C:\\" + std::wstring(253, L'd') + L"\\"},
        {"C:\\" + std::string(254, 'd') + "\\Q_SUPD.EXE", FALSE, L"", L""},  // the folder would be cut
        {"", FALSE, L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const SetupDataSource data = SetupBytes(c.value.empty() ? "" : DriverValue("DriverUpdateName", c.value));
        wchar_t name[260] = L"stale";
        wchar_t folder[260] = L"stale";
        EXPECT_EQ(menu_lookup::GetDriverUpdateExeName(data, kBytesDriver, name, 260, folder, 260), c.result);
        EXPECT_EQ(std::wstring(name), c.name);
        EXPECT_EQ(std::wstring(folder), c.folder);
    }
    const SetupDataSource data = SetupBytes(DriverValue("DriverUpdateName", "C:\\Tools\\qsupd.exe"));
    wchar_t name[260];
    wchar_t folder[260];
    EXPECT_TRUE(menu_lookup::GetDriverUpdateExeName(data, kBytesDriver, name, 10, nullptr, 0));  // no folder wanted
    EXPECT_FALSE(menu_lookup::GetDriverUpdateExeName(data, kBytesDriver, name, 9, nullptr, 0));
    // "C:\Tools\" has 9 characters, so 10 places are enough and 9 are not. The name would fit in
    // the failing call, yet both results are emptied: they are valid together or not at all.
    EXPECT_TRUE(menu_lookup::GetDriverUpdateExeName(data, kBytesDriver, name, 260, folder, 10));
    EXPECT_FALSE(menu_lookup::GetDriverUpdateExeName(data, kBytesDriver, name, 260, folder, 9));
    EXPECT_STREQ(name, L"");
    EXPECT_STREQ(folder, L"");
}

TEST(MenuLookupRules, MenuItemsAreRecognisedByTheirCommands)
{
    const SetupDataSource data =
        SetupBytes(MenuValue("920", "C:\\Prog\\ORDER.EXE") + MenuValue("931", "c:\\prog\\order.exe /Menu") +
                   MenuValue("940", "%sQsUpd.exe /silent") + MenuValue("998", "C:\\x\\other.exe /menu"));
    struct Case {
        UINT id;
        const wchar_t* upperName;
        BOOL inkOrder;
        BOOL driverUpdate;
        const wchar_t* command;  // the item's command: value "<id>" under the menu key
    };
    // Both questions look for the upper-case program name in the upper-cased command; the
    // ink-ordering one also wants "MENU" there. The driver-update one does not care which program
    // it is given, so ORDER.EXE counts for item 931 under both.
    const Case cases[] = {
        {920, L"ORDER.EXE", FALSE, TRUE, L"C:\\Prog\\ORDER.EXE"},  // the ink-ordering item needs "MENU"
        {931, L"ORDER.EXE", TRUE, TRUE, L"c:\\prog\\order.exe /Menu"},
        {940, L"QSUPD.EXE", FALSE, TRUE, L"%sQsUpd.exe /silent"},
        {998, L"ORDER.EXE", FALSE, FALSE, L"C:\\x\\other.exe /menu"},
        {998, L"OTHER.EXE", TRUE, TRUE, L"C:\\x\\other.exe /menu"},
        {932, L"ORDER.EXE", FALSE, FALSE, L""},  // no such item
        {931, L"", FALSE, FALSE, L"c:\\prog\\order.exe /Menu"},
        {931, nullptr, FALSE, FALSE, L"c:\\prog\\order.exe /Menu"},
        {0, L"ORDER.EXE", FALSE, FALSE, L""},  // no id at all
        {0, nullptr, FALSE, FALSE, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(menu_lookup::IsInkOrderMenu(data, kBytesDriver, c.id, c.upperName), c.inkOrder);
        EXPECT_EQ(menu_lookup::IsDriverUpdateMenu(data, kBytesDriver, c.id, c.upperName), c.driverUpdate);
        // The command comes back as stored: neither its case nor a "%s" in it is changed by the
        // lookups before.
        EXPECT_EQ(MenuCommand(data, kBytesDriver, c.id), c.command);
    }
    EXPECT_EQ(menu_lookup::FindInkOrderMenu(data, kBytesDriver, 920, 998, L"ORDER.EXE"), 931u);
    // The search goes on over ids without an item and includes the last one, 998.
    EXPECT_EQ(menu_lookup::FindInkOrderMenu(data, kBytesDriver, 932, 998, L"OTHER.EXE"), 998u);
    EXPECT_EQ(menu_lookup::FindInkOrderMenu(data, kBytesDriver, 920, 930, L"ORDER.EXE"), 0u);
    // Empty text, not "-": the key path could be formatted, but the data holds nothing for this
    // driver.
    EXPECT_EQ(MenuCommand(data, L"Other Driver", 931), L"");
    EXPECT_FALSE(menu_lookup::IsDriverUpdateMenu(data, L"Other Driver", 940, L"QSUPD.EXE"));
}
