// Removal of start-up traces, against the real registry and files of the prefix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tray_icon_app.h"
#include "config/run_value_scan.h"
#include "config/startup_registration.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/registry.h"
#include "support/text.h"

using namespace testenv;

namespace {

using startup_registration::kRunKey;  // where the program looks

// Values as an enumeration hands them out, in order.
class ListedValues final : public RunValueSource {
public:
    struct Value {
        RunValueRead read;
        const wchar_t* name;
        const wchar_t* data;
    };
    explicit ListedValues(std::vector<Value> values) : m_values(std::move(values)) {}
    RunValueRead Read(std::uint32_t index, WideString& name, WideString& data) override
    {
        if (index >= m_values.size()) return RunValueRead::End;
        const Value& v = m_values[index];
        if (v.read == RunValueRead::Read) {
            name = v.name;
            data = v.data;
        }
        return v.read;
    }

private:
    std::vector<Value> m_values;
};

}  // namespace

TEST(StartupCleanup, ParamFileIsTheValueOfTheLastFuSwitch)
{
    struct Case {
        const wchar_t* commandLine;
        const wchar_t* path;
    };
    const Case cases[] = {
        {L"\"C:\\p\\Q_S40IC.EXE\" /FU \"C:\\t\\Q_S1.tmp\" /EF \"HKCU\"", L"C:\\t\\Q_S1.tmp"},
        {L"\"C:/p/Fx/Q_S40IC.EXE\" /fu \"C:\\t\\a b.tmp\"", L"C:\\t\\a b.tmp"},  // slashes inside quotes
        {L"x.exe /FU12 \"C:\\t\\\"q\".tmp\"", L"C:\\t\\\"q\".tmp"},              // a counted value
        {L"x.exe /F \"C:\\t\\decoy.tmp\" /FU \"C:\\t\\real.tmp\"", L"C:\\t\\real.tmp"},
        {L"x.exe /FUX \"C:\\t\\other.tmp\"", L""},
        {L"x.exe /FU \"C:\\t\\first.tmp\" /FU \"C:\\t\\second.tmp\"", L"C:\\t\\second.tmp"},
        {L"x.exe /FU \"C:\\t\\first.tmp\" /FU \"\"", L""},
        {L"x.exe /F\"a b\"", L""},
        {L"x.exe /P \"C:\\t\\Q_S1.tmp\"", L""},
        {L"", L""},
    };
    for (const auto& c : cases) {
        wchar_t path[260] = L"dirty";
        EXPECT_EQ(ParamFileOfRunValue(c.commandLine, path, 260), c.path[0] != L'\0') << Narrow(c.commandLine);
        EXPECT_STREQ(path, c.path) << Narrow(c.commandLine);
    }
    wchar_t tight[5];
    EXPECT_FALSE(ParamFileOfRunValue(L"x /FU \"12345\"", tight, 5));
    EXPECT_STREQ(tight, L"");
}

TEST(StartupCleanup, ValueLongerThanACommandLineIsNotOurs)
{
    const std::wstring file = L"C:\\t\\Q_S1.tmp";
    const std::wstring names = L"x.exe /FU \"" + file + L"\"";
    std::wstring switches;
    for (int i = 0; i < 10000; ++i) switches += L" /A";
    struct Case {
        const char* what;
        std::wstring commandLine;
        bool ours;
    };
    const Case cases[] = {
        {"as long as a command line can be", names + std::wstring(kMaxCommandLineChars - names.size(), L' '), true},
        {"one character longer", names + std::wstring(kMaxCommandLineChars + 1 - names.size(), L' '), false},
        {"10,000 switches before the file", L"x.exe" + switches + L" /FU \"" + file + L"\"", true},
        {"the file before 10,000 switches", names + switches, true},
        {"20,000 switches", names + switches + switches, false},
    };
    for (const auto& c : cases) {
        wchar_t path[260] = L"dirty";
        EXPECT_EQ(ParamFileOfRunValue(c.commandLine.c_str(), path, 260), c.ours) << c.what;
        EXPECT_EQ(path, c.ours ? file : L"") << c.what;
        EXPECT_EQ(RunValueNamesParamFile(c.commandLine.c_str(), file.c_str()), c.ours) << c.what;
    }
}

TEST(StartupCleanup, ScanPassesOverWhatItCannotReadAndMatchesTheWholePath)
{
    constexpr const wchar_t* kFile = L"C:\\t\\Q_S1.tmp";
    using V = ListedValues::Value;
    constexpr auto kRead = RunValueRead::Read;
    constexpr auto kUnreadable = RunValueRead::Unreadable;
    struct Case {
        const char* what;
        std::vector<V> values;
        const wchar_t* expected;  // null: none
    };
    const Case cases[] = {
        {"only value", {{kRead, L"P1", L"x /FU \"C:\\t\\Q_S1.tmp\""}}, L"P1"},
        {"after an unreadable one",
         {{kUnreadable, nullptr, nullptr}, {kRead, L"P1", L"x /FU \"C:\\t\\Q_S1.tmp\""}},
         L"P1"},
        {"after an empty one", {{kRead, L"E", L""}, {kRead, L"P1", L"x /FU \"C:\\t\\Q_S1.tmp\""}}, L"P1"},
        {"longer path", {{kRead, L"L", L"x /FU \"C:\\t\\Q_S1.tmp.old\""}}, nullptr},
        {"outer folder", {{kRead, L"O", L"x /FU \"D:\\C:\\t\\Q_S1.tmp\""}}, nullptr},
        {"other switch", {{kRead, L"S", L"x /X \"C:\\t\\Q_S1.tmp\""}}, nullptr},
        {"other case", {{kRead, L"C", L"x /FU \"c:\\T\\q_s1.TMP\""}}, nullptr},
        {"first of two", {{kRead, L"A", L"/FU \"C:\\t\\Q_S1.tmp\""}, {kRead, L"B", L"/FU \"C:\\t\\Q_S1.tmp\""}}, L"A"},
        {"nothing", {}, nullptr},
    };
    for (const auto& c : cases) {
        ListedValues values(c.values);
        const std::optional<WideString> found = FindRunValueNaming(values, kFile);
        if (c.expected == nullptr) {
            EXPECT_FALSE(found.has_value()) << c.what;
        } else {
            ASSERT_TRUE(found.has_value()) << c.what;
            EXPECT_EQ(*found, c.expected) << c.what;
        }
    }
    ListedValues any({{kRead, L"A", L"/FU \"\""}});
    EXPECT_FALSE(FindRunValueNaming(any, L"").has_value());
    EXPECT_FALSE(FindRunValueNaming(any, nullptr).has_value());
}

TEST(StartupCleanup, DeleteStartupRegByPrinterOrByParameterFile)
{
    const std::wstring file = TempFolder() + L"Q_Scleanup.tmp";
    SetRunValue(L"Bench Cleanup A", L"x.exe /P \"Bench Cleanup A\"");
    SetRunValue(L"Bench Cleanup B", L"x.exe /FU \"" + file + L"\"");

    g_TrayIconApp.DeleteStartupReg(L"", L"");  // nothing named: nothing removed
    EXPECT_TRUE(RunValueExists(L"Bench Cleanup A"));
    EXPECT_TRUE(RunValueExists(L"Bench Cleanup B"));

    g_TrayIconApp.DeleteStartupReg(L"Bench Cleanup A", file.c_str());  // the printer name wins
    EXPECT_FALSE(RunValueExists(L"Bench Cleanup A"));
    EXPECT_TRUE(RunValueExists(L"Bench Cleanup B"));

    g_TrayIconApp.DeleteStartupReg(L"", file.c_str());  // a printer known only by its port
    EXPECT_FALSE(RunValueExists(L"Bench Cleanup B"));
}

TEST(StartupCleanup, UnrelatedValuesNeitherHideNorLoseTheirEntry)
{
    const std::wstring file = TempFolder() + L"Q_Sscan.tmp";
    // The registry hands values out sorted by name here, so these all come before the printer's value.
    const std::wstring longName = L"Bench Scan " + std::wstring(300, L'n');
    const std::wstring neighbours[] = {
        L"Bench Scan 1 long", L"Bench Scan 2 empty", longName, L"Bench Scan 3 longer", L"Bench Scan 4 other switch",
    };
    SetRunValue(neighbours[0], L"\"C:\\" + std::wstring(300, L'p') + L"\\tool.exe\" /quiet");
    SetRunValue(neighbours[1], L"");
    SetRunValue(neighbours[2], L"tool.exe");
    SetRunValue(neighbours[3], L"x.exe /FU \"" + file + L".old\"");
    SetRunValue(neighbours[4], L"x.exe /L \"" + file + L"\"");
    const std::wstring ours = L"Bench Scan port";
    SetRunValue(ours, L"\"C:\\" + std::wstring(200, L'q') + L"\\Q_S40IC.EXE\" /FU \"" + file + L"\" /EF \"HKCU\"");

    g_TrayIconApp.DeleteStartupReg(L"", file.c_str());
    EXPECT_FALSE(RunValueExists(ours));
    for (const std::wstring& name : neighbours) {
        EXPECT_TRUE(RunValueExists(name)) << Narrow(name).substr(0, 40);
        DeleteRunValue(name);
    }
    DeleteRunValue(ours);
}

TEST(StartupCleanup, DelOldIconRegFileDeletesTheNamedParameterFile)
{
    const std::wstring path = WriteParamFile(L"Q_Sold.tmp", L"/P \"Old\"");
    ASSERT_TRUE(FileExistsAt(path));
    SetRunValue(L"Bench Old", L"x.exe /FU \"" + path + L"\" /EF \"HKCU\"");
    CTrayIconApp::DelOldIconRegFile(HKEY_CURRENT_USER, kRunKey, L"Bench Old");
    EXPECT_FALSE(FileExistsAt(path));
    EXPECT_TRUE(RunValueExists(L"Bench Old"));  // the value itself is someone else's job
    DeleteRunValue(L"Bench Old");
}

TEST(StartupCleanup, DelOldIconRegFileReadsLongValuesAndOnlyTheFuPath)
{
    const std::wstring decoy = WriteParamFile(L"Q_Sdecoy.tmp", L"/P \"Decoy\"");
    const std::wstring path = WriteParamFile(L"Q_Slong.tmp", L"/P \"Long\"");
    SetRunValue(L"Bench Long", L"\"C:\\Program Files\\" + std::wstring(150, L'k') + L"\\Q_S40IC.EXE\" /F \"" + decoy +
                                   L"\" /FU \"" + path + L"\" /EF \"HKCU\"");
    CTrayIconApp::DelOldIconRegFile(HKEY_CURRENT_USER, kRunKey, L"Bench Long");
    EXPECT_FALSE(FileExistsAt(path));
    EXPECT_TRUE(FileExistsAt(decoy));
    DeleteRunValue(L"Bench Long");
    DeleteFileW(decoy.c_str());
}
