// Removal of start-up traces, against the real registry and files of the prefix.
#include <gtest/gtest.h>

#include "app/tray_icon_app.h"
#include "support/bench.h"

using namespace bench;

TEST(StartupCleanup, ParamFilePathIsTakenFromTheFirstQuotesAfterSlashF)
{
    struct Case {
        const wchar_t* commandLine;
        const wchar_t* path;
    };
    const Case cases[] = {
        {L"\"C:\\p\\Q_S40IC.EXE\" /FU \"C:\\t\\Q_S1.tmp\" /EF \"HKCU\"", L"C:\\t\\Q_S1.tmp"},
        {L"x.exe /F\"a b\"", L"a b"},
        {L"x.exe /FU \"unterminated", L""},
        {L"x.exe /P \"p\"", L""},
        {L"", L""},
    };
    for (const auto& c : cases) {
        wchar_t path[260];
        ExtractParamFilePath(c.commandLine, path, 260);
        EXPECT_STREQ(path, c.path) << Narrow(c.commandLine);
    }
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

TEST(StartupCleanup, DelOldIconRegFileDeletesTheNamedParameterFile)
{
    const std::wstring path = WriteParamFile(L"Q_Sold.tmp", L"/P \"Old\"");
    ASSERT_TRUE(FileExistsAt(path));
    SetRunValue(L"Bench Old", L"x.exe /FU \"" + path + L"\" /EF \"HKCU\"");
    CTrayIconApp::DelOldIconRegFile(HKEY_CURRENT_USER, L"software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                    L"Bench Old");
    EXPECT_FALSE(FileExistsAt(path));
    EXPECT_TRUE(RunValueExists(L"Bench Old"));  // the value itself is someone else's job
    DeleteRunValue(L"Bench Old");
}
