// Reading the command texts of the driver's extra menu items.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

TEST(MenuCommandText, SuiteProgramIsTheLongestNamedFileThatExists)
{
    using enum SuiteProgramFound;
    struct Case {
        const wchar_t* command;
        bool fullyQualified;
        std::vector<WideString> files;  // the files there
        SuiteProgramFound found;
        const wchar_t* program;
        const wchar_t* parameters;
        bool withParameters;
    };
    const WideString order = L"C:\\Prog\\Order.exe";
    const WideString longOrder = L"C:\\Program Files\\Prog\\Order.exe";
    const Case cases[] = {
        {L"C:\\Prog\\Order /MENU", true, {}, None, L"", L"", true},  // nothing there: nothing starts
        {L"C:\\Prog\\Order /MENU", true, {order}, File, L"C:\\Prog\\Order.exe", L"/MENU", true},  // ".exe" added
        {L"C:\\Prog\\Order.exe /MENU", true, {order}, File, L"C:\\Prog\\Order.exe", L"/MENU", true},
        {L"C:\\Prog\\Order /MENU", true, {L"C:\\Prog\\Order", order}, File, L"C:\\Prog\\Order", L"/MENU", true},
        // A path with blanks: the program is the longest name that is there.
        {L"C:\\Program Files\\Prog\\Order.exe /MENU", true, {longOrder}, File, longOrder.c_str(), L"/MENU", true},
        {L"C:\\Program Files\\My Prog\\Order.exe /MENU",
         true,
         {L"C:\\Program Files\\My Prog\\Order.exe"},
         File,
         L"C:\\Program Files\\My Prog\\Order.exe",
         L"/MENU",
         true},
        {L"C:\\Program Files\\Prog\\Order.exe", true, {longOrder}, File, longOrder.c_str(), L"", false},
        {L"C:\\Program Files\\Prog\\Order /MENU",
         true,
         {L"C:\\Program.exe", longOrder},
         File,
         longOrder.c_str(),
         L"/MENU",
         true},
        // What the text before the first blank names stands in for no longer program.
        {L"C:\\Program Files\\Prog\\Order.exe /MENU", true, {}, None, L"", L"", true},
        {L"C:\\Program Files\\Prog\\Order.exe /MENU", true, {L"C:\\Program.exe"}, None, L"", L"", true},
        {L"C:\\Program Files\\Prog\\Order.exe /MENU",
         true,
         {L"C:\\Program", L"C:\\Program.exe", longOrder},
         File,
         longOrder.c_str(),
         L"/MENU",
         true},
        // With no longer one there, the file named exactly before the first blank is the program.
        {L"C:\\Program Files\\Prog\\Order.exe /MENU",
         true,
         {L"C:\\Program"},
         File,
         L"C:\\Program",
         L"Files\\Prog\\Order.exe /MENU",
         true},
        // ".exe" is added where the name cannot go on: before a switch, a separator or the end.
        {L"C:\\Prog\\Order /FILE=C:\\x", true, {order}, File, L"C:\\Prog\\Order.exe", L"/FILE=C:\\x", true},
        {L"C:\\Prog\\Order \\\\srv\\share", true, {order}, File, L"C:\\Prog\\Order.exe", L"\\\\srv\\share", true},
        {L"C:\\Prog\\Order /MENU C:\\data", true, {}, None, L"", L"", true},
        {L"C:\\Prog\\Order /MENU C:\\data", true, {order}, File, L"C:\\Prog\\Order.exe", L"/MENU C:\\data", true},
        {L"C:\\Prog\\Order data", true, {order}, None, L"", L"", true},  // "Order data..." may be one name
        {L"C:\\Prog\\Order  /MENU", true, {}, None, L"", L"", true},
        {L"C:\\Prog\\Order  /MENU", true, {order}, File, L"C:\\Prog\\Order.exe", L" /MENU", true},
        {L"C:\\Prog\\Order.exe ", true, {order}, File, L"C:\\Prog\\Order.exe", L"", true},
        // Not a full path: the system's search.
        {L"Order Files\\x.exe", false, {L"Order Files\\x.exe"}, SystemSearch, L"Order", L"Files\\x.exe", true},
        {L"Order /MENU", false, {L"Order"}, SystemSearch, L"Order", L"/MENU", true},
    };
    for (const auto& c : cases) {
        const auto isFile = [&c](const WideString& path) {
            return std::find(c.files.begin(), c.files.end(), path) != c.files.end();
        };
        SuiteProgram found;
        ASSERT_EQ(FindSuiteProgram(c.command, c.fullyQualified, isFile, &found), c.found) << Narrow(c.command);
        if (c.found == None) continue;
        EXPECT_EQ(found.program, c.program) << Narrow(c.command);
        EXPECT_EQ(found.parameters, c.parameters) << Narrow(c.command);
        EXPECT_EQ(found.withParameters, c.withParameters) << Narrow(c.command);
    }
}
