// The setup-data view: lookups over parsed files, and the whole chain through the real spooler of the prefix
// with a driver whose data file names its setup-data file.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <string>

#include "base/unique_handle.h"
#include "setupdata/driver_file_locator.h"
#include "setupdata/setup_data_view.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/printers.h"
#include "support/text.h"

namespace {

// Fixed facts, NT platform 2 at version 6.1, so what Load accepts does not depend on the system
// the tests run on.
PlatformFacts Win7()
{
    PlatformFacts facts;
    facts.platformId = 2;
    facts.majorVersion = 6;
    facts.minorVersion = 1;
    return facts;
}

// Parses the text and fills the view with C:\drv as the driver directory. Text that does not parse
// never reaches the view. The parsed file is gone when this returns, so every later Lookup must be
// answered from what the view itself holds.
bool Load(SetupDataView& view, const std::string& text)
{
    SetupDataFile file;
    return file.OpenBytes(text.data(), text.size()) && view.LoadFromFile(file, L"C:\\drv", Win7());
}

// D and M name a key and a subkey of it, D2 names D's key a second time, and X has no REGPATH at
// all. The entries under them give each lookup rule one name of its own to be tested by.
const char kSetup[] =
    "[Install]\n"
    "REGPATH=D,\"HKEY_LOCAL_MACHINE\\Software\\KOLBA\\ORVA\\Driver\\View Driver\"\n"
    "REGPATH=M,\"HKEY_LOCAL_MACHINE\\Software\\KOLBA\\ORVA\\Driver\\View Driver\\Menu\"\n"
    "REGPATH=D2,\"HKEY_LOCAL_MACHINE\\Software\\KOLBA\\ORVA\\Driver\\View Driver\"\n"
    "REGENTER=D,\"ModelID\",\"4711\"\n"
    "REGENTER=D,\"Count\",7\n"
    "REGENTER=D,\"Dup\",\"first\"\n"
    "REGENTER=d,\"Dup\",\"second\"\n"
    "REGENTER=D2,\"Hidden\",\"x\"\n"
    "REGENTER=X,\"Orphan\",\"y\"\n"
    "REGENTER=M,\"950\",DRIVERDIR+\"\\doc.txt\"\n";

}  // namespace

TEST(SetupDataView, LookupRules)
{
    SetupDataView view;
    ASSERT_TRUE(Load(view, kSetup));
    struct Case {
        const wchar_t* key;
        const wchar_t* name;
        const wchar_t* expected;
    };
    // Keys are given without the HKEY_LOCAL_MACHINE root that the REGPATH lines carry. For 950 the
    // id M leads to the Menu subkey, and DRIVERDIR followed by \doc.txt becomes C:\drv\doc.txt
    // because Load passed C:\drv.
    const Case cases[] = {
        {L"Software\\KOLBA\\ORVA\\Driver\\View Driver", L"ModelID", L"4711"},
        {L"SOFTWARE\\kolba\\orva\\driver\\view driver", L"modelid", L"4711"},  // case-insensitive
        {L"Software\\KOLBA\\ORVA\\Driver\\View Driver", L"Count", L""},        // numbers are not answered
        {L"Software\\KOLBA\\ORVA\\Driver\\View Driver", L"Dup", L"first"},     // first in file order
        {L"Software\\KOLBA\\ORVA\\Driver\\View Driver", L"Hidden", L""},       // second path id is never used
        {L"Software\\KOLBA\\ORVA\\Driver\\View Driver", L"Orphan", L""},
        {L"Software\\KOLBA\\ORVA\\Driver\\View Driver\\Menu", L"950", L"C:\\drv\\doc.txt"},
        {L"Software\\Other", L"ModelID", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(view.Lookup(c.key, c.name), c.expected) << testenv::Narrow(c.name);
}

TEST(SetupDataView, BothTablesMustBeFilled)
{
    SetupDataView view;
    // The path is usable, but its only entry is marked WIN9X and drops out for the facts of Win7,
    // so the entry table stays empty.
    EXPECT_FALSE(Load(view, "[Install]\nREGPATH=1,\"HKEY_LOCAL_MACHINE\\K\"\nREGENTER=1,\"A\",\"x\",WIN9X\n"));
    // Here the entry is usable, but a path under HKEY_CURRENT_USER is not taken, so the path table
    // stays empty.
    EXPECT_FALSE(Load(view, "[Install]\nREGPATH=1,\"HKEY_CURRENT_USER\\K\"\nREGENTER=1,\"A\",\"x\"\n"));
    EXPECT_EQ(view.Lookup(L"K", L"A"), L"");
    // The same view is used again: a refused load must answer nothing and must not spoil a later
    // good one.
    EXPECT_TRUE(Load(view, "[Install]\nREGPATH=1,\"HKEY_LOCAL_MACHINE\\K\"\nREGENTER=1,\"A\",\"x\"\n"));
    EXPECT_EQ(view.Lookup(L"K", L"A"), L"x");
}

TEST(DriverFileLocator, PlacementRules)
{
    EXPECT_EQ(DirectoryOfDriverPath(L"C:\\d\\3\\drv.dll"), L"C:\\d\\3");
    // Without a separator the name comes back whole, not as an empty directory.
    EXPECT_EQ(DirectoryOfDriverPath(L"drv.dll"), L"drv.dll");
    EXPECT_EQ(PlaceDataFile(L"x.dat", L"C:\\d"), L"C:\\d\\x.dat");
    // A data file given with a full path keeps it; only a bare name is put into the directory.
    EXPECT_EQ(PlaceDataFile(L"E:\\o\\x.dat", L"C:\\d"), L"E:\\o\\x.dat");
    EXPECT_EQ(PlaceDataFile(L"x.dat", L""), L"x.dat");
    // The setup-data file is joined to the directory even when its name is a full path, unlike the
    // data file above. An empty directory adds no leading backslash in either function.
    EXPECT_EQ(PlaceSetupDataFile(L"E:\\abs.inf", L"C:\\d"), L"C:\\d\\E:\\abs.inf");
    EXPECT_EQ(PlaceSetupDataFile(L"s.inf", L""), L"s.inf");
}

namespace {

// A driver of our own in the prefix's driver directory: data file naming the setup-data file.
class SpoolerDriver : public ::testing::Test {
protected:
    static constexpr const wchar_t* kDriver = L"QS View Driver";
    static constexpr const wchar_t* kPrinter = L"QS View Printer";

    // The order matters: the files are in place before the driver is registered, and the driver
    // before the printer that names it.
    void SetUp() override
    {
        wchar_t dir[MAX_PATH] = {};
        DWORD needed = 0;
        // The size is passed in bytes, as the call expects, not in characters.
        ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &needed));
        // Version 3 drivers live in the subfolder 3, matching cVersion below. Creating it may fail
        // because it already exists, so that result is not checked.
        m_dir = std::wstring(dir) + L"\\3";
        CreateDirectoryW(m_dir.c_str(), nullptr);
        // SADatI is the link the locator follows: from the driver's data file to QSVIEW.INF in the
        // same directory.
        WriteText(m_dir + L"\\qsview.dat",
                  "[User Mode Printer Driver Information]\r\nSADatI=QSVIEW.INF\r\nQVAUDF01=Q_DAUDF1.DLL\r\n");
        WriteText(m_dir + L"\\QSVIEW.INF",
                  "[Install]\r\n"
                  "REGPATH=1,\"HKEY_LOCAL_MACHINE\\Software\\KOLBA\\ORVA\\Driver\\QS View Driver\"\r\n"
                  "REGENTER=1,\"ModelID\",\"4711\"\r\n"
                  "REGENTER=1,\"InstallPath\",DRIVERDIR+\"\\suite\"\r\n");
        std::wstring name = kDriver;
        // Bare file names in writable arrays, since the structure's fields are not const. The
        // tests then check that the locator answers with full paths.
        wchar_t driverPath[] = L"qsview.dll";
        wchar_t dataFile[] = L"qsview.dat";
        wchar_t configFile[] = L"qsviewui.dll";
        DRIVER_INFO_3W info = {};
        info.cVersion = 3;
        info.pName = name.data();
        info.pDriverPath = driverPath;
        info.pDataFile = dataFile;
        info.pConfigFile = configFile;
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE*>(&info)));
        std::wstring printer = kPrinter;
        wchar_t port[] = L"USB005";
        wchar_t processor[] = L"WinPrint";
        wchar_t datatype[] = L"RAW";
        PRINTER_INFO_2W pi = {};
        pi.pPrinterName = printer.data();
        pi.pPortName = port;
        pi.pDriverName = name.data();
        pi.pPrintProcessor = processor;
        pi.pDatatype = datatype;
        // The handle closes when SetUp ends, while the printer itself stays installed until it is
        // deleted.
        UniquePrinter handle(AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&pi)));
        ASSERT_TRUE(handle);
    }
    // Only the printer is removed; the driver stays registered, which the lookups by driver rely
    // on. A test may have deleted the printer already.
    void TearDown() override { testenv::DeleteTestPrinter(kPrinter); }

    // Writes the bytes unconverted and replaces a file left by an earlier test. The handle is
    // closed on return, so the file can be read by the time the spooler or the locator needs it.
    static void WriteText(const std::wstring& path, const std::string& text)
    {
        UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }

    std::wstring m_dir;
};

}  // namespace

TEST_F(SpoolerDriver, LocatorFindsTheFilesByPrinterAndByDriver)
{
    DriverFileLocator locator;
    WideString directory, dataFile, setupFile, driver;
    ASSERT_TRUE(locator.GetDriverDirectory(kPrinter, &directory));
    // The spooler may spell the directory in another case than SetUp did, so this comparison
    // ignores case. The later ones build on the locator's own answer and can be exact.
    EXPECT_EQ(CompareStringOrdinal(directory.c_str(), -1, m_dir.c_str(), -1, TRUE), CSTR_EQUAL)
        << testenv::Narrow(directory);
    ASSERT_TRUE(locator.GetDriverDataFile(kPrinter, &dataFile));
    EXPECT_EQ(dataFile, directory + L"\\qsview.dat");
    ASSERT_TRUE(locator.GetDriverName(kPrinter, &driver));
    EXPECT_EQ(driver, kDriver);
    ASSERT_TRUE(locator.GetSetupDataFileByPrinter(kPrinter, &setupFile));
    EXPECT_EQ(setupFile, directory + L"\\QSVIEW.INF");

    // The way by driver name must end at the same files as the way by printer.
    WideString byDriverData, byDriverDir, byDriverSetup;
    ASSERT_TRUE(locator.GetDriverFiles(kDriver, &byDriverData, &byDriverDir));
    EXPECT_EQ(byDriverData, dataFile);
    EXPECT_EQ(byDriverDir, directory);
    ASSERT_TRUE(locator.GetSetupDataFileByDriver(kDriver, &byDriverSetup));
    EXPECT_EQ(byDriverSetup, setupFile);
    EXPECT_FALSE(locator.GetSetupDataFileByDriver(L"qs view driver", &byDriverSetup));  // exact name only
    EXPECT_FALSE(locator.GetDriverDirectory(L"", &directory));
    EXPECT_FALSE(locator.GetDriverDirectory(kPrinter, nullptr));
}

TEST_F(SpoolerDriver, ViewAnswersByPrinterUntilThePrinterIsGoneAndByDriverAfter)
{
    const wchar_t* key = L"Software\\KOLBA\\ORVA\\Driver\\QS View Driver";
    EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, key, L"ModelID"), L"4711");
    DriverFileLocator locator;
    WideString directory;
    ASSERT_TRUE(locator.GetDriverDirectory(kPrinter, &directory));
    // DRIVERDIR stands for the driver's real directory here, so the expected value is built from
    // the locator's answer.
    EXPECT_EQ(SetupDataView::GetValueByDriver(kDriver, key, L"InstallPath"), directory + L"\\suite");

    // Values already read by printer must not outlive it: the same question now gets an empty
    // answer, while the driver, still registered, goes on answering under its exact name.
    testenv::DeleteTestPrinter(kPrinter);
    EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, key, L"ModelID"), L"");
    EXPECT_EQ(SetupDataView::GetValueByDriver(kDriver, key, L"ModelID"), L"4711");
    EXPECT_EQ(SetupDataView::GetValueByDriver(L"QS VIEW DRIVER", key, L"ModelID"), L"");
}

TEST(SetupDataFileOnDisk, TooLargeIsUnreadableAndAHolderForWritingDoesNotBlockReading)
{
    const std::wstring path = testenv::TempFolder() + L"qs_setup_size.inf";
    const std::string small = "[Install]\r\nREGPATH=1,\"HKEY_LOCAL_MACHINE\\Software\\X\"\r\n";
    ASSERT_TRUE(testenv::WriteBytes(path, small));
    {
        // An installer rewriting the file keeps it open for writing and lets others read.
        UniqueKernelHandle holder(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder);
        SetupDataFile file;
        // Opening succeeds only if the reader in turn shares writing, because the holder already
        // has write access.
        EXPECT_TRUE(file.Open(path.c_str()));
    }
    std::string large = small;
    // One byte over the limit, with the start of the file unchanged, so the size alone makes it
    // unreadable.
    large.resize(kMaxSetupDataBytes + 1, ';');
    ASSERT_TRUE(testenv::WriteBytes(path, large));
    SetupDataFile file;
    EXPECT_FALSE(file.Open(path.c_str()));
    // Cut back to exactly kMaxSetupDataBytes: the limit itself is still allowed, and the object
    // whose Open just failed can be used again.
    large.resize(kMaxSetupDataBytes);
    ASSERT_TRUE(testenv::WriteBytes(path, large));
    EXPECT_TRUE(file.Open(path.c_str()));
    DeleteFileW(path.c_str());
}
