// A source of setup data made from bytes answers as the setup data of an installed driver does (the view's
// tests), and one without a name answers nothing; the model identifier is read from it.
#include <gtest/gtest.h>

#include <string>

#include "config/profile.h"
#include "setupdata/setup_data_source.h"
#include "support/popup_probe.h"
#include "unit/setup_bytes.h"

using namespace testenv;

TEST(SetupDataSource, AnswersStringsOfItsOwnData)
{
    const SetupDataSource data = SetupBytes(
        DriverValue("ModelID", "4711") + DriverValue("Folder", "DRIVERDIR+\"\\sub\"") + "REGENTER=1,\"Count\",7\r\n");
    const std::wstring key = std::wstring(L"Software\\KOLBA\\ORVA\\Driver\\") + kSetupBytesDriver;
    struct Case {
        const SetupDataSource& source;
        const wchar_t* key;
        const wchar_t* name;
        const wchar_t* expected;
    };
    const SetupDataSource none;
    const Case cases[] = {
        {data, key.c_str(), L"ModelID", L"4711"},
        {data, L"SOFTWARE\\kolba\\ORVA\\driver\\QS RULES DRIVER", L"modelid", L"4711"},
        {data, key.c_str(), L"Folder", L"C:\\drv\\sub"},  // in the folder the bytes were found in
        {data, key.c_str(), L"Count", L""},               // a number is no text
        {data, key.c_str(), L"Missing", L""},
        {data, key.c_str(), L"", L""},
        {data, L"", L"ModelID", L""},
        {data, nullptr, L"ModelID", L""},
        {data, key.c_str(), nullptr, L""},
        {none, key.c_str(), L"ModelID", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name != nullptr ? c.name : L"(null)"));
        EXPECT_EQ(c.source.Value(c.key, c.name), c.expected);
    }
    // Unreadable bytes and unnamed printers or drivers answer nothing, without asking the spooler.
    EXPECT_EQ(
        SetupDataSource::FromBytes(nullptr, 0, kSetupBytesDriverDir, PlatformFacts()).Value(key.c_str(), L"ModelID"),
        L"");
    EXPECT_EQ(SetupDataSource::OfPrinter(L"").Value(key.c_str(), L"ModelID"), L"");
    EXPECT_EQ(SetupDataSource::OfDriver(nullptr).Value(key.c_str(), L"ModelID"), L"");
    EXPECT_EQ(SetupDataSource::OfPrinterOrDriver(nullptr, L"").Value(key.c_str(), L"ModelID"), L"");

    wchar_t model[260] = L"stale";
    EXPECT_EQ(GetModelIDFromDriver(data, kSetupBytesDriver, model, 260), 1);
    EXPECT_STREQ(model, L"4711");
    EXPECT_EQ(GetModelIDFromDriver(data, L"Other Driver", model, 260), 1);  // always 1; empty when unknown
    EXPECT_STREQ(model, L"");
    wchar_t small[4] = L"abc";
    EXPECT_EQ(GetModelIDFromDriver(data, kSetupBytesDriver, small, 4), 1);  // does not fit: none
    EXPECT_STREQ(small, L"");
}
