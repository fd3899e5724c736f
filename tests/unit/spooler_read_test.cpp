// The spooler's answers read into blocks of their own, and the driver records found through them, against the
// prefix's real spooler.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <string>

#include "base/spooler_read.h"
#include "base/unique_handle.h"
#include "base/windows_version.h"
#include "config/helper_library.h"
#include "config/reg_redirect.h"
#include "setupdata/driver_file_locator.h"
#include "setupdata/setup_data_cache.h"
#include "support/printers.h"
#include "support/text.h"

namespace {

constexpr const wchar_t* kPrinter = L"Bench Spooler Read";

class SpoolerRead : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testenv::AddTestPrinter(kPrinter, L"USB061")); }
    void TearDown() override { testenv::DeleteTestPrinter(kPrinter); }
};

std::wstring Lowered(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

}  // namespace

TEST_F(SpoolerRead, AnswersComeInABlockOfTheirOwnOrWithTheError)
{
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    UniquePrinter printer;
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(kPrinter), printer.put(), &defaults));

    const SpoolerAnswer info = ReadPrinterInfo(printer.get(), 2);
    ASSERT_TRUE(info);
    EXPECT_STREQ(info.As<PRINTER_INFO_2W>()->pPrinterName, kPrinter);
    EXPECT_EQ(std::wstring(info.As<PRINTER_INFO_2W>()->pDriverName), testenv::TestDriverName());

    const SpoolerAnswer driver = ReadPrinterDriverInfo(printer.get(), 3);
    ASSERT_TRUE(driver);
    EXPECT_EQ(std::wstring(driver.As<DRIVER_INFO_3W>()->pName), testenv::TestDriverName());

    // The test driver is registered as a driver package registers it: on a 64-bit system for the system's own
    // environment, which a 32-bit program is not answered for unless it asks.
    const SpoolerAnswer drivers = ReadPrinterDrivers(2, NativePrintEnvironment());
    ASSERT_TRUE(drivers);
    EXPECT_GE(drivers.count, 1u);

    // A failed read keeps its error, also as the last error.
    const SpoolerAnswer badLevel = ReadPrinterInfo(printer.get(), 99);
    EXPECT_FALSE(badLevel);
    EXPECT_EQ(badLevel.error, static_cast<DWORD>(ERROR_INVALID_LEVEL));
    EXPECT_EQ(GetLastError(), badLevel.error);
}

TEST_F(SpoolerRead, DriverNameMatchIsTheCallersChoice)
{
    const std::wstring installed = testenv::TestDriverName();
    struct Case {
        std::wstring name;
        DriverNameMatch match;
        bool found;
    };
    const Case cases[] = {
        {installed, DriverNameMatch::Exact, true},
        {installed, DriverNameMatch::IgnoreCase, true},
        {Lowered(installed), DriverNameMatch::Exact, false},
        {Lowered(installed), DriverNameMatch::IgnoreCase, true},
        {L"No Such Driver", DriverNameMatch::IgnoreCase, false},
    };
    for (const Case& c : cases) {
        const ListedDriverRecord record = FindDriverRecord(c.name.c_str(), c.match);
        EXPECT_EQ(record.info != nullptr, c.found) << testenv::Narrow(c.name);
        EXPECT_EQ(record.error, static_cast<DWORD>(ERROR_SUCCESS)) << testenv::Narrow(c.name);
        if (record.info != nullptr) {
            EXPECT_EQ(std::wstring(record.info->pName), installed);
        }
    }

    // On a 64-bit system both finds reach the driver of the system's own environment.
    const PrinterDriverRecord byPrinter = ReadPrinterDriverRecord(kPrinter);
    ASSERT_NE(byPrinter.info, nullptr);
    EXPECT_EQ(std::wstring(byPrinter.info->pName), installed);
    const PrinterDriverRecord unknown = ReadPrinterDriverRecord(L"No Such Printer");
    EXPECT_EQ(unknown.info, nullptr);
    EXPECT_EQ(unknown.error, static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

// A start reads its printer's driver record and then looks for the driver's helper library by the driver's name:
// within its operation that search is answered from the record read, without listing every installed driver. The
// driver is removed from the spooler after the read, so only the kept record can give the answer.
TEST(DriverRecordScopeTest, ThePrintersDriverReadOnceAnswersTheSearchByItsNameIgnoringCaseWithinTheOperation)
{
    const std::wstring driver = L"QS Kept Record Driver";
    const std::wstring printer = L"Bench Kept Record";
    ASSERT_TRUE(testenv::InstallTestDriver({driver, L"QSKEPT", L"1234", L"", ""}));
    struct DriverGone {  // also when the test stops early
        const std::wstring& name;
        ~DriverGone()
        {
            DeletePrinterDriverW(nullptr, const_cast<wchar_t*>(NativePrintEnvironment()),
                                 const_cast<wchar_t*>(name.c_str()));
        }
    } const driverGone{driver};
    testenv::TestPrinter guard(printer);
    ASSERT_TRUE(guard.Add(L"USB062", driver));
    const std::wstring lowered = Lowered(driver);

    const ListedDriverRecord listed = FindDriverRecord(lowered.c_str(), DriverNameMatch::IgnoreCase);
    ASSERT_NE(listed.info, nullptr);
    const auto text = [](const wchar_t* field) { return std::wstring(field != nullptr ? field : L"(null)"); };
    const auto expectListed = [&](const ListedDriverRecord& record) {
        ASSERT_NE(record.info, nullptr);
        EXPECT_EQ(record.error, static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(record.info->cVersion, listed.info->cVersion);
        EXPECT_EQ(text(record.info->pName), text(listed.info->pName));
        EXPECT_EQ(text(record.info->pEnvironment), text(listed.info->pEnvironment));
        EXPECT_EQ(text(record.info->pDriverPath), text(listed.info->pDriverPath));
        EXPECT_EQ(text(record.info->pDataFile), text(listed.info->pDataFile));
        EXPECT_EQ(text(record.info->pConfigFile), text(listed.info->pConfigFile));
    };
    const std::wstring library = testenv::DriverDirectory() + L"\\Q_DAUDF1.DLL";

    {
        const SetupDataOperation operation;
        KeepPrinterDriverRecord(printer.c_str());
        testenv::DeleteTestPrinter(printer);
        ASSERT_TRUE(DeletePrinterDriverW(nullptr, const_cast<wchar_t*>(listed.info->pEnvironment),
                                         const_cast<wchar_t*>(driver.c_str())));
        expectListed(FindDriverRecord(lowered.c_str(), DriverNameMatch::IgnoreCase));
        HelperPathResolver resolver(REDIRECT_BY_DRIVER, lowered.c_str());
        EXPECT_EQ(resolver.LibraryPath(), library);
        // The exact search, and a driver no printer read names, still ask the list.
        EXPECT_EQ(FindDriverRecord(driver.c_str(), DriverNameMatch::Exact).info, nullptr);
        EXPECT_EQ(FindDriverRecord(L"No Such Driver", DriverNameMatch::IgnoreCase).info, nullptr);
        // The printer's driver name, as the instance map asks it, comes from the kept record: of this printer
        // alone, whole or not at all.
        wchar_t name[260] = L"stale";
        EXPECT_TRUE(KeptPrinterDriverName(printer.c_str(), name, 260));
        EXPECT_EQ(std::wstring(name), driver);
        EXPECT_FALSE(KeptPrinterDriverName(printer.c_str(), name, driver.size()));
        EXPECT_STREQ(name, L"");
        EXPECT_FALSE(KeptPrinterDriverName(L"Bench Other Printer", name, 260));
        EXPECT_FALSE(KeptPrinterDriverName(nullptr, name, 260));
        {
            const SetupDataOperation inner;  // an operation of its own asks again
            EXPECT_EQ(FindDriverRecord(lowered.c_str(), DriverNameMatch::IgnoreCase).info, nullptr);
            EXPECT_FALSE(KeptPrinterDriverName(printer.c_str(), name, 260));
        }
        expectListed(FindDriverRecord(lowered.c_str(), DriverNameMatch::IgnoreCase));
    }
    EXPECT_EQ(FindDriverRecord(lowered.c_str(), DriverNameMatch::IgnoreCase).info, nullptr);
    wchar_t name[260] = L"stale";
    EXPECT_FALSE(KeptPrinterDriverName(printer.c_str(), name, 260));
    HelperPathResolver afterwards(REDIRECT_BY_DRIVER, lowered.c_str());
    EXPECT_EQ(afterwards.LibraryPath(), L"Q_DAUDF1.DLL");
}
