// Reading the command texts of the driver's extra menu items.
#include <gtest/gtest.h>

#include "frame/menu_command_text.h"
#include "support/text.h"

using testenv::Narrow;

TEST(MenuCommandText, ShellCommandSplitsAtBarElseBeforeSlashAndTrims)
{
    struct Case {
        const wchar_t* command;
        const wchar_t* program;
        const wchar_t* parameters;
    };
    const Case cases[] = {
        {L"notepad.exe|C:\\notes.txt", L"notepad.exe", L"C:\\notes.txt"},
        {L" notepad.exe | C:\\a b.txt ", L"notepad.exe", L"C:\\a b.txt"},
        {L"C:\\Tools\\tool.exe /a /b", L"C:\\Tools\\tool.exe", L"/a /b"},
        {L"C:\\Docs\\manual.txt", L"C:\\Docs\\manual.txt", L""},
        {L"a|b/c|d", L"a", L"b/c|d"},  // the bar wins over an earlier or later slash
        {L"x/y|z", L"x/y", L"z"},
        {L"|", L"", L""},
        {L"\t\r\n", L"", L""},
    };
    for (const auto& c : cases) {
        const CommandParts parts = SplitShellCommand(c.command);
        EXPECT_EQ(parts.program, c.program) << Narrow(c.command);
        EXPECT_EQ(parts.parameters, c.parameters) << Narrow(c.command);
    }
}

TEST(MenuCommandText, DriverUpdateFormatSubstitutesOnlyOneFolderAndDoublePercent)
{
    const WideString folder = L"C:\\Drv\\";
    struct Case {
        const wchar_t* format;
        const wchar_t* result;
    };
    const Case cases[] = {
        {L"%sUPD.EXE /silent", L"C:\\Drv\\UPD.EXE /silent"},
        {L"%sUPD.EXE /p 100%%", L"C:\\Drv\\UPD.EXE /p 100%"},
        {L"%s%sUPD.EXE", L"C:\\Drv\\%sUPD.EXE"},  // one argument only: a second conversion stays text
        {L"%d%n%x%sUPD.EXE", L"%d%n%xC:\\Drv\\UPD.EXE"},
        {L"%", L"%"},
        {L"UPD.EXE %", L"UPD.EXE %"},
        {L"%%s", L"%s"},
        {L"%S%ls", L"%S%ls"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDriverUpdateCommand(c.format, folder), c.result) << Narrow(c.format);
}

TEST(MenuCommandText, DriverUpdateAndSuiteCommandsSplit)
{
    CommandParts update = SplitDriverUpdateCommand(L"C:\\Drv\\UPD.EXE  /silent /x");
    EXPECT_EQ(update.program, L"C:\\Drv\\UPD.EXE");
    EXPECT_EQ(update.parameters, L"/silent /x");
    update = SplitDriverUpdateCommand(L" C:\\Drv\\UPD.EXE ");
    EXPECT_EQ(update.program, L" C:\\Drv\\UPD.EXE ");  // without a slash the text is taken as it is
    EXPECT_EQ(update.parameters, L"");

    CommandParts suite;
    ASSERT_TRUE(SplitAtFirstBlank(L"C:\\Program Files\\Prog\\Order.exe /MENU", &suite));
    EXPECT_EQ(suite.program, L"C:\\Program");
    EXPECT_EQ(suite.parameters, L"Files\\Prog\\Order.exe /MENU");
    ASSERT_TRUE(SplitAtFirstBlank(L"C:\\Prog\\Order.exe ", &suite));
    EXPECT_EQ(suite.parameters, L"");
    EXPECT_FALSE(SplitAtFirstBlank(L"C:\\Prog\\Order.exe", &suite));
    EXPECT_FALSE(SplitAtFirstBlank(L"C:\\Prog\\Order.exe\t/MENU", &suite));
}

TEST(MenuCommandText, SuiteProgramIsNamedExactlyWhenItExistsOrWasCutAtItsBlank)
{
    using enum SuiteProgramFile;
    struct Case {
        const wchar_t* command;
        bool fullyQualified;
        const wchar_t* existingFile;  // the one file there, or null
        SuiteProgramFile file;
    };
    const Case cases[] = {
        {L"C:\\Prog\\Order /MENU", true, nullptr, Resolve},  // the system adds ".exe"
        {L"C:\\Prog\\Order.exe /MENU", true, L"C:\\Prog\\Order.exe", Exact},
        {L"C:\\Prog\\Order /MENU", true, L"C:\\Prog\\Order", Exact},  // a file without an extension
        // Cut at a blank of its path: must not start C:\Program.exe.
        {L"C:\\Program Files\\Prog\\Order.exe /MENU", true, L"C:\\Program Files\\Prog\\Order.exe", Exact},
        {L"C:\\Program Files\\My Prog\\Order.exe /MENU", true, L"C:\\Program Files\\My Prog\\Order.exe", Exact},
        {L"C:\\Program Files\\Prog\\Order.exe", true, L"C:\\Program Files\\Prog\\Order.exe", Exact},
        {L"C:\\Program Files\\Prog\\Order.exe /MENU", true, nullptr, Resolve},  // nothing there to cut
        // Parameters holding a backslash continue no path.
        {L"C:\\Prog\\Order /FILE=C:\\x", true, L"C:\\Prog\\Order.exe", Resolve},
        {L"C:\\Prog\\Order \\\\srv\\share", true, L"C:\\Prog\\Order.exe", Resolve},
        {L"C:\\Prog\\Order /MENU C:\\data", true, nullptr, Resolve},
        {L"C:\\Prog\\Order  /MENU", true, nullptr, Resolve},
        {L"Order Files\\x.exe", false, L"Order Files\\x.exe", Resolve},  // not a full path: the system's search
        {L"Order /MENU", false, L"Order", Resolve},
    };
    for (const auto& c : cases) {
        CommandParts parts;
        ASSERT_TRUE(SplitAtFirstBlank(c.command, &parts)) << Narrow(c.command);
        const auto isFile = [&c](const WideString& path) {
            return c.existingFile != nullptr && path == c.existingFile;
        };
        EXPECT_EQ(ChooseSuiteProgramFile(parts, c.fullyQualified, isFile), c.file) << Narrow(c.command);
    }
}
