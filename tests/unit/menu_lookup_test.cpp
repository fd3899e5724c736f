// The driver-defined menu's lookups against a real printer of a bench driver: the ink-ordering and
// driver-update programs and items, read from the driver's setup data and the registry.
#include <gtest/gtest.h>

#include <string>

#include "frame/main_frame.h"
#include "support/bench.h"
#include "support/popup_probe.h"

using namespace bench;

namespace {

constexpr const wchar_t* kPrinter = L"Bench Popup Lookup";
constexpr const wchar_t* kDriver = L"QS Popup Lookup";
constexpr const wchar_t* kInkOrderKey = L"Software\\KOLBA\\QS Popup Lookup IO_URL";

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
        ASSERT_TRUE(InstallPopupDriver({kDriver, L"QSPOPLKP", kPopupLibrary, driverValues, menuValues}));
        ASSERT_TRUE(AddTestPrinter(kPrinter, L"USB034", kDriver));
        ASSERT_TRUE(CopyBounded(m_frame.m_szPrinterName, kPrinter));
        ASSERT_TRUE(CopyBounded(m_frame.m_szDriverName, kDriver));
    }
    CMainFrame m_frame;
};

}  // namespace

TEST_F(MenuLookup, InkOrderingProgramIsTheUpperCaseFileName)
{
    struct Case {
        std::string value;  // "DepExe"; empty for none
        BOOL result;
        const wchar_t* name;
    };
    const Case cases[] = {
        {"C:\\Prog\\order.Exe", TRUE, L"ORDER.EXE"},
        {"order.exe", TRUE, L""},  // no folder: no name to recognise the item by
        {"", FALSE, L""},
        {"C:\\" + std::string(256, 'p') + "\\o.exe", FALSE, L""},  // 263 characters
        {"C:\\" + std::string(250, 'p') + "\\o.exe", TRUE, L"O.EXE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Install(c.value.empty() ? "" : DriverValue("DepExe", c.value));
        wchar_t name[260] = L"stale";
        EXPECT_EQ(m_frame.GetDepExeName(name, 260), c.result);
        EXPECT_STREQ(name, c.name);
    }
    wchar_t small[4] = L"abc";
    EXPECT_FALSE(m_frame.GetDepExeName(small, 4));  // "ORDER.EXE" does not fit
    EXPECT_FALSE(m_frame.GetDepExeName(nullptr, 260));
}

TEST_F(MenuLookup, InkOrderingItemNamesTheProgramAndMenu)
{
    Install(DriverValue("DepExe", "C:\\Prog\\Order.exe"),
            MenuValue("930", "C:\\Prog\\ORDER.EXE") + MenuValue("931", "c:\\prog\\order.exe /Menu"));
    EXPECT_TRUE(m_frame.IsInkOrderMenu(931, L"ORDER.EXE"));
    EXPECT_FALSE(m_frame.IsInkOrderMenu(930, L"ORDER.EXE"));  // without "MENU"
    EXPECT_FALSE(m_frame.IsInkOrderMenu(932, L"ORDER.EXE"));  // no such item
    EXPECT_FALSE(m_frame.IsInkOrderMenu(931, L""));
    EXPECT_FALSE(m_frame.IsInkOrderMenu(931, nullptr));

    EXPECT_FALSE(m_frame.IsEnableInkOrder());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInkOrderKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(m_frame.IsEnableInkOrder());
}

TEST_F(MenuLookup, DriverUpdateProgramGivesNameAndFolder)
{
    Install(DriverValue("DriverUpdateName", "DRIVERDIR+\"\\qsUpd.exe\""),
            MenuValue("930", "%sQsUpd.exe /silent") + MenuValue("931", "C:\\x\\other.exe"));
    const std::wstring folder = DriverDirectory() + L"\\";
    wchar_t name[260] = {};
    wchar_t path[260] = {};
    ASSERT_TRUE(m_frame.GetDriverUpdateExeName(name, 260, path, 260));
    EXPECT_STREQ(name, L"QSUPD.EXE");
    EXPECT_EQ(std::wstring(path), folder);
    EXPECT_TRUE(m_frame.GetDriverUpdateExeName(name, 10));  // the folder is optional
    EXPECT_FALSE(m_frame.GetDriverUpdateExeName(name, 9));
    EXPECT_TRUE(m_frame.GetDriverUpdateExeName(name, 260, path, folder.size() + 1));
    EXPECT_FALSE(m_frame.GetDriverUpdateExeName(name, 260, path, folder.size()));
    EXPECT_STREQ(path, L"");

    // By id the command is compared without regard to case, as a command text exactly as stored.
    EXPECT_TRUE(m_frame.IsDriverUpdateMenu(930u, L"QSUPD.EXE"));
    EXPECT_FALSE(m_frame.IsDriverUpdateMenu(931u, L"QSUPD.EXE"));
    EXPECT_FALSE(m_frame.IsDriverUpdateMenu(930u, L""));
    EXPECT_TRUE(m_frame.IsDriverUpdateItem(930));
    EXPECT_FALSE(m_frame.IsDriverUpdateItem(931));
    EXPECT_TRUE(m_frame.IsDriverUpdateMenu(L"%sQSUPD.EXE /silent", L"QSUPD.EXE"));
    EXPECT_FALSE(m_frame.IsDriverUpdateMenu(L"%sQsUpd.exe /silent", L"QSUPD.EXE"));
    EXPECT_FALSE(m_frame.IsDriverUpdateMenu(L"", L"QSUPD.EXE"));
    EXPECT_FALSE(m_frame.IsDriverUpdateMenu(L"QSUPD.EXE", L""));

    Install("");
    EXPECT_FALSE(m_frame.GetDriverUpdateExeName(name, 260, path, 260));
    EXPECT_FALSE(m_frame.IsDriverUpdateItem(930));
}

TEST_F(MenuLookup, DriverUpdatePathWhoseFolderCannotBeHeldWholeIsRefused)
{
    struct Case {
        std::string value;
        BOOL result;
    };
    const Case cases[] = {
        {"C:\\" + std::string(253, 'd') + "\\Q_SUPD.EXE", TRUE},   // a folder of 255 characters
        {"C:\\" + std::string(254, 'd') + "\\Q_SUPD.EXE", FALSE},  // 256: it would be cut to another folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.size());
        Install(DriverValue("DriverUpdateName", c.value));
        wchar_t name[260] = L"stale";
        wchar_t path[260] = L"stale";
        EXPECT_EQ(m_frame.GetDriverUpdateExeName(name, 260, path, 260), c.result);
        EXPECT_EQ(std::wstring(name), c.result ? L"Q_SUPD.EXE" : L"");
        EXPECT_EQ(path[0] != L'\0', c.result != FALSE);
    }
}
