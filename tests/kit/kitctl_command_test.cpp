// kitctl's pure rules: which command lines it accepts, which installation folders, and how it fills in the
// setup data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kitctl/kitctl_command.h"

// ParseKitArguments gets the arguments without a program path, so the first element is the command
// itself. The rows go through the command words and the options they take.
TEST(KitctlArguments, AcceptedCommandsAndTheirOperands)
{
    // Each row pairs a command line with the complete parse result. An empty suite or source means
    // the option was absent, so the parser has to leave that field empty instead of filling in a
    // default. Operands are compared as text: "4294967295", the largest unsigned 32-bit number,
    // and "clear" must both come through as typed.
    const struct {
        std::vector<std::wstring> args;
        KitVerb verb;
        std::vector<std::wstring> operands;
        std::wstring suite;
        std::wstring source;
    } cases[] = {
        {{L"install"}, KitVerb::Install, {}, L"", L""},
        // Options in any order; a trailing backslash is dropped.
        {{L"install", L"--from", L"Z:\\kit", L"--suite", L"D:\\Suite\\"},
         KitVerb::Install,
         {},
         L"D:\\Suite",
         L"Z:\\kit"},
        {{L"remove", L"--suite", L"C:\\A"}, KitVerb::Remove, {}, L"C:\\A", L""},
        {{L"status"}, KitVerb::Status, {}, L"", L""},
        {{L"add-printer", L"P \u00e9", L"USB001"}, KitVerb::PrinterAdd, {L"P \u00e9", L"USB001"}, L"", L""},
        {{L"rename-printer", L"A", L"B"}, KitVerb::PrinterRename, {L"A", L"B"}, L"", L""},
        {{L"delete-printer", L"A"}, KitVerb::PrinterDelete, {L"A"}, L"", L""},
        {{L"orv-setting", L"A", L"1"}, KitVerb::OrvSetting, {L"A", L"1"}, L"", L""},
        {{L"orv-setting", L"A", L"4294967295"}, KitVerb::OrvSetting, {L"A", L"4294967295"}, L"", L""},
        {{L"orv-setting", L"A", L"clear"}, KitVerb::OrvSetting, {L"A", L"clear"}, L"", L""},
        {{L"startup", L"A", L"C:\\Q_S40IC.EXE"}, KitVerb::Startup, {L"A", L"C:\\Q_S40IC.EXE"}, L"", L""},
        {{L"ink-order", L"off"}, KitVerb::InkOrder, {L"off"}, L"", L""},
        {{L"help"}, KitVerb::Help, {}, L"", L""},
    };
    // An ASSERT leaves the whole test at the first refused row, as the fields compared after it
    // count only for an accepted line. The error is narrowed character by character for the
    // message, which suits plain ASCII wording.
    for (const auto& c : cases) {
        const KitParseResult result = ParseKitArguments(c.args);
        ASSERT_TRUE(result.ok) << c.args[0] << ": " << std::string(result.error.begin(), result.error.end());
        EXPECT_EQ(result.command.verb, c.verb) << c.args[0];
        EXPECT_EQ(result.command.operands, c.operands) << c.args[0];
        EXPECT_EQ(result.command.suiteFolder, c.suite) << c.args[0];
        EXPECT_EQ(result.command.sourceFolder, c.source) << c.args[0];
    }
}

// A refusal needs both ok set to false and an error that tells the user what to change.
TEST(KitctlArguments, RefusedCommandLinesSayWhy)
{
    // The reason is a fragment that the error must contain, so wording around it may change
    // without breaking the test. The numeric rows mark the limits of orv-setting: -1 lies below
    // the range, and 4294967296 is one more than the largest value accepted in the test above.
    const struct {
        std::vector<std::wstring> args;
        const wchar_t* reason;
    } cases[] = {
        {{}, L"no command given"},
        {{L"frobnicate"}, L"unknown command \"frobnicate\""},
        {{L"status", L"extra"}, L"\"status\" takes 0 argument(s)"},
        {{L"add-printer", L"A"}, L"\"add-printer\" takes 2 argument(s): PRINTER PORT, not 1"},
        {{L"delete-printer", L"A", L"B"}, L"takes 1 argument(s)"},
        {{L"add-printer", L"", L"USB001"}, L"a printer name must not be empty"},
        {{L"add-printer", L"A", L""}, L"a port name must not be empty"},
        {{L"add-printer", L"\\\\server\\A", L"USB001"}, L"holds a backslash or a comma"},
        {{L"rename-printer", L"A", L"B,C"}, L"holds a backslash or a comma"},
        {{L"orv-setting", L"A", L"-1"}, L"is neither a number"},
        {{L"orv-setting", L"A", L"4294967296"}, L"is neither a number"},
        {{L"ink-order", L"yes"}, L"is neither \"on\" nor \"off\""},
        {{L"add-printer", L"A", L"B", L"--suite", L"C:\\S"}, L"takes no option \"--suite\""},
        {{L"remove", L"--from", L"C:\\S"}, L"takes no option \"--from\""},
        {{L"install", L"--suite"}, L"needs a folder"},
        {{L"install", L"--suite", L"C:\\A", L"--suite", L"C:\\B"}, L"given twice"},
        {{L"install", L"--suite", L"C:\\With Blank"}, L"holds a blank"},
    };
    for (const auto& c : cases) {
        const KitParseResult result = ParseKitArguments(c.args);
        // The failure message names the expected reason, not args[0], because the first row has no
        // arguments at all and indexing it would be out of bounds.
        EXPECT_FALSE(result.ok) << std::string(c.reason, c.reason + wcslen(c.reason));
        EXPECT_NE(result.error.find(c.reason), std::wstring::npos)
            << std::string(result.error.begin(), result.error.end());
    }
}

// CheckSuiteFolder returns the reason for a refusal, and an empty string means that the folder may
// be used.
TEST(KitctlArguments, InstallationFolderMustSuitTheSetupDataAndTheMenuCommands)
{
    const struct {
        const wchar_t* folder;
        const wchar_t* reason;  // empty: accepted
    } cases[] = {
        {L"C:\\KOLBA\\Kit", L""},         {L"z:\\a_b-c.d\\e(1)", L""},
        {L"Kit", L"is not a full path"},  {L"\\\\server\\share", L"is not a full path"},
        {L"C:\\", L"is not a full path"}, {L"C:\\Program Files\\Kit", L"holds a blank"},
        {L"C:\\K\u00e9t", L"7-bit"},      {L"C:\\K;t", L"semicolon"},
        {L"C:\\K/t", L"slash"},           {L"C:\\K\"t", L"cannot have"},
        {L"C:\\K:t", L"cannot have"},     {L"C:\\K|t", L"cannot have"},
    };
    for (const auto& c : cases) {
        // The empty reason needs its own branch: searching for an empty string succeeds in any
        // text, so the find check alone would let a wrongly refused folder pass.
        const std::wstring reason = CheckSuiteFolder(c.folder);
        if (c.reason[0] == L'\0')
            EXPECT_EQ(reason, L"") << std::string(reason.begin(), reason.end());
        else
            EXPECT_NE(reason.find(c.reason), std::wstring::npos) << std::string(reason.begin(), reason.end());
    }
}

TEST(KitctlSetupData, FolderIsFilledInOutsideCommentsAndMustKeepValuesWithin259Characters)
{
    // The template covers the awkward places: a comment at the start of a line, a comment after
    // leading blanks, two placeholders within one value, and a last line without a line break.
    // Comments and line ends must come out unchanged.
    const std::string setupTemplate =
        "; @SUITE@ stays in a comment\r\n"
        "[Install]\r\n"
        "REGENTER=1,\"Q_SRUN\",\"@SUITE@\\Q_S20RN1.EXE\"\r\n"
        "  ; @SUITE@\r\n"
        "REGENTER=1,\"Two\",\"@SUITE@|@SUITE@\"";
    std::wstring error;
    EXPECT_EQ(FillSetupData(setupTemplate, L"C:\\S", &error),
              "; @SUITE@ stays in a comment\r\n"
              "[Install]\r\n"
              "REGENTER=1,\"Q_SRUN\",\"C:\\S\\Q_S20RN1.EXE\"\r\n"
              "  ; @SUITE@\r\n"
              "REGENTER=1,\"Two\",\"C:\\S|C:\\S\"");
    // The string was empty before the call, so this shows that a successful fill leaves no message
    // behind.
    EXPECT_EQ(error, L"");

    // "\Q_S20RN1.EXE" adds 13 characters to the folder.
    const std::string oneValue = "REGENTER=1,\"Q_SRUN\",\"@SUITE@\\Q_S20RN1.EXE\"\r\n";
    // The folder is 3 characters for the drive plus 259 - 13 - 3 = 243 letters, 246 in all. With
    // the 13 added characters the value is exactly 259 long, the last length allowed.
    const std::wstring longest = L"C:\\" + std::wstring(259 - 13 - 3, L'a');
    EXPECT_FALSE(FillSetupData(oneValue, longest, &error).empty());
    // One more letter makes the value 260 characters. Failure is reported by an empty result
    // together with the error text, so a caller must not take the empty string for valid setup
    // data.
    EXPECT_TRUE(FillSetupData(oneValue, longest + L"a", &error).empty());
    EXPECT_NE(error.find(L"would exceed 259 characters"), std::wstring::npos);
}
