// The switch record over real parameter files in the prefix's temporary folder and the real spooler.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/diagnostic_log.h"
#include "base/temp_file.h"
#include "base/unique_handle.h"
#include "config/command_line_info.h"
#include "config/param_file.h"
#include "config/param_file_layout.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/printers.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Assigns the text and parses it by hand, because the tests that use it need the return value: 1
// when the file named by /FU was read, 0 when it was missing. A CommandLineInfo constructed from a
// text also parses it but hands no result back.
int Parse(CommandLineInfo& info, const std::wstring& text)
{
    info.m_szCmdLine = text;
    return info.ParseCommandLine();
}

// Replaces whatever the file held, since CREATE_ALWAYS truncates it; the ring test relies on this
// to fill files it first created empty. The handle is closed on return, which matters because it
// shares nothing: while it is open, the parser could neither read nor delete the file.
bool WriteBytes(const std::wstring& path, const Bytes& bytes)
{
    UniqueKernelHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    // With no bytes the write is skipped, and opening the file is already success.
    return file &&
           (bytes.empty() || WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
}

// A parameter file in the temporary folder with exactly these bytes; returns its full path.
std::wstring NewFile(const Bytes& bytes)
{
    // The file stays on disk after this object is gone, so it must be removed by the parse or by
    // the test. An empty path means that naming or writing failed.
    TempFile file;
    if (!file.CreateName() || !WriteBytes(file.Name(), bytes)) return L"";
    return file.Name();
}

std::wstring NewParamFile(const std::wstring& text)
{
    return NewFile(ParamFileBytes(text));
}

std::wstring FileNameOf(const std::wstring& path)
{
    // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so a bare name comes
    // back whole.
    return path.substr(path.find_last_of(L'\\') + 1);
}

std::wstring FuSwitch(const std::wstring& path)
{
    return L"/FU \"" + path + L"\"";
}

}  // namespace

TEST(CommandLineInfo, SwitchesSetTheirFieldWhateverTheCase)
{
    // Exactly one of text and flag is named per row.
    struct Case {
        const wchar_t* name;
        // Pointers to members let one loop check fields of two types; the null one of the pair
        // selects the branch below.
        WideString CommandLineInfo::*text;
        int CommandLineInfo::*flag;
    };
    using C = CommandLineInfo;
    const Case cases[] = {
        {L"P", &C::m_szPrinterName, nullptr}, {L"d", &C::m_szDriverName, nullptr}, {L"O", &C::m_szPortName, nullptr},
        {L"m", &C::m_szModelID, nullptr},     {L"J", &C::m_szOptJ, nullptr},       {L"qVm", &C::m_szOptQVM, nullptr},
        {L"t", &C::m_szOptT, nullptr},        {L"L", &C::m_szOptL, nullptr},       {L"n", &C::m_szOptN, nullptr},
        {L"Ic", &C::m_szOptIC, nullptr},      {L"cN", &C::m_szOptCN, nullptr},     {L"TC", &C::m_szOptTC, nullptr},
        {L"x", &C::m_szOptX, nullptr},        {L"Ps", &C::m_szOptPS, nullptr},     {L"rp", &C::m_szOptRP, nullptr},
        {L"R", nullptr, &C::m_fRemove},       {L"s", nullptr, &C::m_fOptS},        {L"U", nullptr, &C::m_fOptU},
        {L"c", nullptr, &C::m_fOptC},         {L"E", nullptr, &C::m_fOptE},        {L"i", nullptr, &C::m_fIconInstall},
        {L"Spl", nullptr, &C::m_fOptSPL},     {L"dP", nullptr, &C::m_fOptDP},      {L"a", nullptr, &C::m_fOptA},
        {L"AsMrT", nullptr, &C::m_fOptASMRT}, {L"ppop", nullptr, &C::m_fOptPPOP},  {L"BSR", nullptr, &C::m_fOptBSR},
        {L"td", nullptr, &C::m_fOptTD},
    };
    for (const Case& c : cases) {
        // For the row "d" the text is /Zz "no" /d "first" /d "v/1": the unknown switch in front
        // must not stop the parse, and the slash inside the last value must not start a new
        // switch.
        const std::wstring name = c.name;
        // A later occurrence wins; names not in the table, even with a known name as prefix, change nothing.
        const CommandLineInfo given((L"/Zz \"no\" /" + name + L" \"first\" /" + name + L" \"v/1\"").c_str());
        // A switch without a value still sets a flag, but leaves a text field empty.
        const CommandLineInfo bare((L"/" + name).c_str());
        const CommandLineInfo longer((L"/" + name + L"Q \"w\"").c_str());
        if (c.text != nullptr) {
            EXPECT_EQ(given.*c.text, L"v/1") << name;
            EXPECT_EQ(bare.*c.text, L"") << name;
            EXPECT_EQ(longer.*c.text, L"") << name;
        } else {
            EXPECT_EQ(given.*c.flag, 1) << name;
            EXPECT_EQ(bare.*c.flag, 1) << name;
            EXPECT_EQ(longer.*c.flag, 0) << name;
        }
    }
}

// The field is 1 for HKCU and 2 for HKLM in any case, and 0 when neither was named. Unlike the
// text switches, a later unknown value does not win: "HKLM" followed by "other" stays 2, while
// "HKCU" followed by "HkLm" becomes 2. The whole value must match, so "HKCUX" counts as unknown.
TEST(CommandLineInfo, IconFromTakesOnlyTheTwoRegistryRoots)
{
    struct Case {
        const wchar_t* text;
        int expected;
    };
    const Case cases[] = {
        {L"/EF \"HKCU\"", 1},
        {L"/ef \"hklm\"", 2},
        {L"/EF \"HKLM\" /EF \"other\"", 2},
        {L"/EF \"HKCU\" /eF \"HkLm\"", 2},
        {L"/EF \"HKCUX\"", 0},
        {L"/EF", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandLineInfo(c.text).m_IconFrom, c.expected) << c.text;
}

// Leading blanks and a sign are accepted and reading stops at the first character that is no
// digit, so " \t-42x7" gives -42. Too large a number saturates at the 32-bit maximum. In /HWND3
// "0x10" the count cuts the value to "0x1", which in base 10 is 0.
TEST(CommandLineInfo, HwndReadsLikeWcstol)
{
    struct Case {
        const wchar_t* text;
        int expected;
    };
    const Case cases[] = {
        {L"/HWND \"123\"", 123}, {L"/hwnd \" \t-42x7\"", -42},           {L"/HWND \"+7\"", 7},    {L"/HWND \"abc\"", 0},
        {L"/HWND", 0},           {L"/HWND \"99999999999\"", 2147483647}, {L"/HWND3 \"0x10\"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandLineInfo(c.text).m_nOptHWND, c.expected) << c.text;
}

TEST(CommandLineInfo, HwndAndSplAreLogged)
{
    const wchar_t* const kSwitch = L"QS_UNIT_COMMAND_LINE";
    const std::wstring logPath = testenv::TempFolder() + L"qs_command_line_test.log";
    // A log left by an earlier run could satisfy the searches below by itself.
    DeleteFileW(logPath.c_str());
    UniqueRegKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\KOLBA\\ORVA", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.put(), nullptr),
              ERROR_SUCCESS);
    const DWORD on = 1;
    RegSetValueExW(key.get(), kSwitch, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    // The log has to be on before the object is constructed, because the constructor does the
    // parsing and thus the logging.
    ASSERT_EQ(InitLog(logPath.c_str(), kSwitch), 1);
    CommandLineInfo info(L"/P \"x\" /HWND \"5\" /SPL");
    CloseLog();
    // Leaves the log off for the tests that run later in this process.
    InitLog(nullptr, kSwitch);
    RegDeleteValueW(key.get(), kSwitch);

    std::ifstream in(logPath.c_str(), std::ios::binary);
    std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    std::erase(log, '\r');
    DeleteFileW(logPath.c_str());
    const std::size_t hwnd = log.find("; /HWND\n");
    EXPECT_NE(hwnd, std::string::npos) << log;
    // Searching on from the /HWND line also checks the order of the two lines. If that line was
    // not found, the search starts at npos and fails as well.
    EXPECT_NE(log.find("; /SPL\n", hwnd), std::string::npos) << log;
}

TEST(CommandLineInfo, CompletionsNeedWhatTheyAskWith)
{
    CommandLineInfo none(L"");
    EXPECT_EQ(none.CompletePrinterInfo(), 0);
    EXPECT_EQ(none.CompleteModelID(), 0);

    // Driver, port and model are all given, so both completions succeed although the spooler has
    // no such printer.
    CommandLineInfo given(L"/D \"drv\" /O \"LPT1:\" /M \"m1\" /P \"No Such Printer\"");
    EXPECT_EQ(given.CompletePrinterInfo(), 1);
    EXPECT_EQ(given.CompleteModelID(), 1);

    // The driver is missing here, so the spooler has to be asked; it does not know the printer,
    // and the field stays empty.
    CommandLineInfo unknown(L"/P \"No Such Printer\" /O \"LPT1:\"");
    EXPECT_EQ(unknown.CompletePrinterInfo(), 0);
    EXPECT_EQ(unknown.m_szDriverName, L"");

    // Known only by its port: the driver's setup data cannot be asked without a printer.
    CommandLineInfo portOnly(L"/O \"LPT1:\"");
    EXPECT_EQ(portOnly.CompleteModelID(), 0);
}

TEST(CommandLineInfo, PrinterNameCompletesDriverAndPortFromTheSpooler)
{
    const std::wstring printer = L"QS Command Line Printer";
    testenv::DeleteTestPrinter(printer);
    ASSERT_TRUE(testenv::AddTestPrinter(printer, L"LPT1:"));
    // The spooler is asked during construction, so the printer can be deleted before the fields
    // are checked.
    CommandLineInfo info((L"/p \"" + printer + L"\"").c_str());
    testenv::DeleteTestPrinter(printer);
    EXPECT_EQ(info.m_szDriverName, testenv::TestDriverName());
    EXPECT_EQ(info.m_szPortName, L"LPT1:");
}

// The switch gives only the file's name, so the parser has to find it through the temporary
// folder. Afterwards m_szParamFile still holds the name as given, while m_szCmdLine holds the
// file's text in place of the command line. The file itself is deleted once read.
TEST(CommandLineInfo, ParamFileFoundInTheTemporaryFolderOnly)
{
    const std::wstring text = L"/P \"Temp Printer\"\n/M \"M1\"\n/D \"drv\"\n/O \"LPT1:\"";
    const std::wstring path = NewParamFile(text);
    ASSERT_FALSE(path.empty());
    CommandLineInfo info;
    EXPECT_EQ(Parse(info, FuSwitch(FileNameOf(path))), 1);
    EXPECT_EQ(info.m_szPrinterName, L"Temp Printer");
    EXPECT_EQ(info.m_szModelID, L"M1");
    EXPECT_EQ(info.m_szParamFile, FileNameOf(path));
    EXPECT_EQ(info.m_szTempPath, testenv::TempFolder());
    EXPECT_EQ(info.m_szCmdLine, text);
    EXPECT_FALSE(testenv::FileExistsAt(path));
}

// The file survives only if /EF named one of the two registry roots, either on the command line or
// inside the file. The last row means that deletion cannot be decided before the file's own
// switches are known; the second shows that an unknown /EF value does not keep it.
TEST(CommandLineInfo, ParamFileKeptOnlyWhenAStartupRegistrationNamesIt)
{
    struct Case {
        const wchar_t* onCommandLine;
        const wchar_t* inFile;
        bool kept;
    };
    const Case cases[] = {
        {L"", L"", false},
        {L"/EF \"other\" ", L"", false},
        {L"/EF \"HKCU\" ", L"", true},
        {L"", L"/ef \"hklm\"\n", true},
    };
    for (const Case& c : cases) {
        const std::wstring path = NewParamFile(std::wstring(c.inFile) + L"/P \"x\"");
        CommandLineInfo info;
        EXPECT_EQ(Parse(info, c.onCommandLine + FuSwitch(path)), 1);
        EXPECT_EQ(info.m_szPrinterName, L"x");
        EXPECT_EQ(testenv::FileExistsAt(path), c.kept) << c.onCommandLine << c.inFile;
        // Removes the files that were kept; for the others the call merely fails.
        DeleteFileW(path.c_str());
    }
}

// The printer really exists, so an empty driver and port prove that completion was skipped, not
// that it found nothing. The model comes after /FU and is still read, so a missing file does not
// end the scan.
TEST(CommandLineInfo, MissingParamFileFailsWithoutCompletion)
{
    const std::wstring printer = L"QS Missing File Printer";
    testenv::DeleteTestPrinter(printer);
    ASSERT_TRUE(testenv::AddTestPrinter(printer, L"LPT1:"));
    CommandLineInfo info;
    const int result = Parse(info, L"/P \"" + printer + L"\" /FU \"Q_S_no_such_file.tmp\" /M \"m\"");
    testenv::DeleteTestPrinter(printer);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(info.m_szPrinterName, printer);
    EXPECT_EQ(info.m_szModelID, L"m");
    EXPECT_EQ(info.m_szDriverName, L"");
    EXPECT_EQ(info.m_szPortName, L"");
}

TEST(CommandLineInfo, ParamFileBytesReadAsTextUpToTheFirstZero)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::wstring text;
        std::wstring printer;
    };
    // The text /P "y" as UTF-16 little-endian, without a terminating zero; the rows put bytes
    // before or after it.
    const Bytes slashP = {'/', 0, 'P', 0, ' ', 0, '"', 0, 'y', 0, '"', 0};
    auto with = [&](Bytes prefix, Bytes suffix) {
        prefix.insert(prefix.end(), slashP.begin(), slashP.end());
        prefix.insert(prefix.end(), suffix.begin(), suffix.end());
        return prefix;
    };
    // An odd last byte is read as a character whose high byte is zero, so a lone 'z' adds "z". A
    // byte-order mark stays in the text without hiding the switch after it.
    const Case cases[] = {
        {"empty file", {}, L"", L"x"},
        {"byte-order mark", with({0xFF, 0xFE}, {}), L"\uFEFF/P \"y\"", L"y"},
        {"no zero character", with({}, {}), L"/P \"y\"", L"y"},
        {"text stops at zero", with({}, {0, 0, '/', 0, 'O', 0}), L"/P \"y\"", L"y"},
        {"odd last byte", with({}, {'z'}), L"/P \"y\"z", L"y"},
    };
    for (const Case& c : cases) {
        const std::wstring path = NewFile(c.bytes);
        ASSERT_FALSE(path.empty());
        CommandLineInfo info;
        // The /P "x" comes before /FU, so "y" shows that the file's switch replaced it and "x"
        // that the file held none.
        EXPECT_EQ(Parse(info, L"/P \"x\" " + FuSwitch(path)), 1) << c.what;
        EXPECT_EQ(info.m_szCmdLine, c.text) << c.what;
        EXPECT_EQ(info.m_szPrinterName, c.printer) << c.what;
        EXPECT_FALSE(testenv::FileExistsAt(path)) << c.what;
    }
}

TEST(CommandLineInfo, RingOfParamFilesEnds)
{
    // A ring of one is a file that names itself.
    for (std::size_t ring : {1u, 2u, 3u}) {
        std::vector<std::wstring> paths;
        // All files are created first, because each text needs the path of the next file: with
        // three, 0 names 1, 1 names 2 and 2 names 0.
        for (std::size_t i = 0; i < ring; ++i) paths.push_back(NewFile({}));
        for (std::size_t i = 0; i < ring; ++i) {
            const std::wstring text = L"/P \"p" + std::to_wstring(i) + L"\" " + FuSwitch(paths[(i + 1) % ring]);
            ASSERT_TRUE(WriteBytes(paths[i], ParamFileBytes(text)));
        }
        CommandLineInfo info;
        // The main check is that this call returns at all; its result is left open, and so is
        // which file's printer name remains.
        Parse(info, FuSwitch(paths[0]));
        EXPECT_EQ(info.m_szPrinterName.substr(0, 1), L"p") << ring;
        for (const std::wstring& path : paths) EXPECT_FALSE(testenv::FileExistsAt(path)) << ring;
    }
}

TEST(CommandLineInfo, StatusWindowLayoutReadsBack)
{
    struct Case {
        const wchar_t* printer;
        const wchar_t* port;
        const wchar_t* model;
        bool preferences;
    };
    // The third row puts quotes and " /R " inside the printer name. Reading must not end at the
    // inner quote or take /R for a switch, hence the check that m_fRemove stays 0.
    const Case cases[] = {
        {L"P1", L"USB001", L"1234", true},
        {L"P1", L"USB001", L"1234", false},
        {L"Office \"Fast\" /R Printer", L"\\\\server\\queue", L"a/b\"c", true},
        {L"x", L"", L"m", false},
    };
    for (const Case& c : cases) {
        // Written as the program writes the status window's file.
        TempFile file;
        ASSERT_EQ(WriteParamFile(file, FormatStatusWindowParams(c.printer, c.port, c.model, c.preferences)), 1);
        CommandLineInfo info(FuSwitch(file.Name()).c_str());
        EXPECT_EQ(info.m_szPrinterName, c.printer);
        EXPECT_EQ(info.m_szPortName, c.port);
        EXPECT_EQ(info.m_szModelID, c.model);
        EXPECT_EQ(info.m_fOptE, c.preferences ? 1 : 0) << info.m_szCmdLine;
        EXPECT_EQ(info.m_fRemove, 0);
    }
}

TEST(CommandLineInfo, DeleteParamFileAsGivenOrInTheTemporaryFolder)
{
    struct Case {
        bool nameOnly;
        bool exists;
        int expected;
    };
    const Case cases[] = {{false, true, 1}, {true, true, 1}, {false, false, 0}, {true, false, 0}};
    for (const Case& c : cases) {
        // The file is created even for the rows where it must not exist, since deleting it again
        // gives a name that is free.
        const std::wstring path = NewFile({'a'});
        if (!c.exists) DeleteFileW(path.c_str());
        CommandLineInfo info;
        EXPECT_EQ(info.DeleteParamFile((c.nameOnly ? FileNameOf(path) : path).c_str()), c.expected);
        // The temporary folder is filled in for every row, even when a full path was given or
        // nothing was deleted.
        EXPECT_EQ(info.m_szTempPath, testenv::TempFolder());
        EXPECT_FALSE(testenv::FileExistsAt(path));
    }
}
