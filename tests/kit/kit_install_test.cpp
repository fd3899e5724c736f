// kitctl installs the kit into the prefix; the spooler, the setup-data view and the stand-in main program then
// give the answers the program relies on. kitctl runs as a process, as the demo and the system tests run it.
#include <windows.h>
#include <gtest/gtest.h>
#include <winspool.h>

#include <string>
#include <utility>
#include <vector>

#include "app/tray_icon_app.h"
#include "base/temp_file.h"
#include "base/windows_version.h"
#include "config/param_file_layout.h"
#include "config/profile.h"
#include "config/run_value_scan.h"
#include "kit_test_support.h"
#include "kitctl/kitctl_command.h"
#include "setupdata/driver_file_locator.h"
#include "setupdata/setup_data_view.h"
#include "support/registry.h"

namespace {

// The path has no blank because kitctl refuses a suite folder that holds one, as the refused
// commands below show.
constexpr const wchar_t* kSuite = L"C:\\QsKitTests";
// A non-ASCII name shows that names travel as UTF-16 through spooler, parameter file and calls file.
constexpr const wchar_t* kPrinter = L"Kit Test Printer \u00e9";
constexpr const wchar_t* kPort = L"KITPORT:";
constexpr const wchar_t* kRunKey = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring SuiteFile(const wchar_t* name)
{
    return std::wstring(kSuite) + L"\\" + name;
}

// The folder the spooler keeps installed drivers' files in.
std::wstring SpoolerDriverFolder()
{
    // The folder stays empty if the call fails; the result is then just "\3", which matches no
    // real driver folder. The size is passed in bytes, not in characters. Version 3 drivers lie in
    // the subfolder 3 of the folder the spooler reports.
    wchar_t folder[MAX_PATH] = {};
    DWORD needed = 0;
    // kitctl installs as a driver package does: on a 64-bit system for the system's own environment.
    GetPrinterDriverDirectoryW(nullptr, const_cast<wchar_t*>(NativePrintEnvironment()), 1,
                               reinterpret_cast<BYTE*>(folder), sizeof folder, &needed);
    return std::wstring(folder) + L"\\3";
}

// True for folders as well as files, which the checks on the suite folder and on InstallPath rely
// on.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The orv value has a meaning only when hasOrv is true. For a printer that does not exist, the
// port stays empty, which is what the tests expect after a rename or a deletion.
struct PrinterState {
    bool exists = false;
    std::wstring port;
    bool hasOrv = false;
    DWORD orv = 0;
};

PrinterState ReadPrinterState(const std::wstring& printer)
{
    PrinterState state;
    wchar_t driver[kTextCapacity] = {};
    wchar_t port[kTextCapacity] = {};
    state.exists = GetPrinterDriverAndPort(printer.c_str(), driver, kTextCapacity, port, kTextCapacity) != 0;
    state.port = port;
    UniquePrinter handle;
    DWORD needed = 0;
    // The setting is read only once the printer has opened. The buffer holds one DWORD, so longer
    // data makes the call fail and counts as no setting.
    state.hasOrv = OpenPrinterForUse(printer.c_str(), handle.put(), nullptr) &&
                   GetPrinterDataW(handle.get(), const_cast<wchar_t*>(L"ORVSetting"), nullptr,
                                   reinterpret_cast<BYTE*>(&state.orv), sizeof state.orv, &needed) == ERROR_SUCCESS;
    return state;
}

// Any failure to open the key, not just its absence, gives false.
bool InkOrderKeyExists()
{
    UniqueRegKey key;
    // Where the driver package's installer writes it: on a 64-bit system, the system's own registry view.
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\KOLBA\\KOLBA Kit Driver IO_URL", 0,
                         KEY_READ | testenv::kInstallerView, key.put()) == ERROR_SUCCESS;
}

// Gives empty text when the value is missing, is not a REG_SZ or does not fit the buffer. The size
// passed is in bytes and one character short of the array, so the last element stays zero.
std::wstring ReadRunValue(const wchar_t* name)
{
    wchar_t data[1024] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) return {};
    return data;
}

// Everything a kitctl command could change: the driver, its files, the suite, the kit's printers with their
// settings and start-up values (kitctl status), and the names of all printers and start-up values.
std::string Snapshot()
{
    std::string state = Kitctl({L"status"}).out;
    DWORD needed = 0;
    DWORD count = 0;
    // The first call has no buffer and serves only to learn the size needed; the second one fills
    // the block.
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
    // Room for one more structure keeps the block from being empty when there are no printers, so
    // data() still points at real storage.
    std::vector<BYTE> block(needed + sizeof(PRINTER_INFO_4W));
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, block.data(), needed, &needed, &count);
    for (DWORD i = 0; i < count; ++i)
        state += "printer " + Utf8(reinterpret_cast<const PRINTER_INFO_4W*>(block.data())[i].pPrinterName) + "\n";
    UniqueRegKey run;
    RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, run.put());
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // RegEnumValueW overwrites the length with that of the name it found, so it must be set
        // again each round. Otherwise a short name followed by a longer one would make the call
        // fail and end the list early.
        DWORD length = ARRAYSIZE(name);
        if (RegEnumValueW(run.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        state += "start-up value " + Utf8(name) + "\n";
    }
    return state;
}

// Starts with one field and opens another at each tab, so empty fields count: "a", tab, tab, "b"
// gives three. A line whose last field is empty, as with no "/E", therefore still has all eight.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// Two lower-case digits for each byte, high half first: 0x2F becomes "2f".
std::string Hex(const std::vector<unsigned char>& bytes)
{
    std::string hex;
    for (const unsigned char b : bytes) {
        hex += "0123456789abcdef"[b >> 4];
        hex += "0123456789abcdef"[b & 0x0F];
    }
    return hex;
}

// What the stand-in main program recorded: its name, command line, the parameter file's bytes, then the
// printer, port, model id and driver it parsed and "/E" for the monitoring preferences.
enum Field { kProgram, kCommandLine, kBytes, kPrinterField, kPortField, kModelField, kDriverField, kPreferences };

// Installs the kit and adds one printer once for all tests in the suite, and removes the kit after
// the last. The tests share this state on the real system, so a test that changes it must put it
// back for those that follow.
class KitInstalled : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The printer is added only if the install succeeded, since it needs the driver. The
        // outcome is kept in s_ready for SetUp to check.
        s_ready = Kitctl({L"install", L"--suite", kSuite}).exitCode == 0 &&
                  Kitctl({L"add-printer", kPrinter, kPort}).exitCode == 0;
    }
    static void TearDownTestSuite() { Kitctl({L"remove", L"--suite", kSuite}); }
    // A fatal failure in SetUp makes googletest skip the test's body, so no test runs against a
    // half-installed kit.
    void SetUp() override { ASSERT_TRUE(s_ready) << "kitctl could not install the kit"; }

    static bool s_ready;
};

bool KitInstalled::s_ready = false;

}  // namespace

TEST_F(KitInstalled, SpoolerReportsTheDriverFilesWhereTheProgramLooksForThem)
{
    DriverFileLocator locator;
    WideString directory, dataFile, setupData, driver, driverDataFile, driverDirectory, driverSetupData;
    // Each fact is asked for by printer name and by driver name where both ways exist. The calls
    // are chained, so the first one to fail stops the rest, and the comparisons below run only
    // when all the strings are filled.
    ASSERT_TRUE(locator.GetDriverDirectory(kPrinter, &directory) && locator.GetDriverDataFile(kPrinter, &dataFile) &&
                locator.GetSetupDataFileByPrinter(kPrinter, &setupData) && locator.GetDriverName(kPrinter, &driver) &&
                locator.GetDriverFiles(kKitDriverName, &driverDataFile, &driverDirectory) &&
                locator.GetSetupDataFileByDriver(kKitDriverName, &driverSetupData));
    const std::wstring folder = SpoolerDriverFolder();
    // The first half of each pair is a reference to a string filled above, so the strings must
    // outlive this array.
    const std::pair<const WideString&, std::wstring> answers[] = {
        {directory, folder},
        {driverDirectory, folder},
        {driver, kKitDriverName},
        {dataFile, folder + L"\\Q_SKIT.DAT"},
        {driverDataFile, folder + L"\\Q_SKIT.DAT"},
        {setupData, folder + L"\\Q_SKIT.INF"},
        {driverSetupData, folder + L"\\Q_SKIT.INF"},
    };
    for (const auto& [actual, expected] : answers) EXPECT_EQ(actual, expected);

    // The helper library the data file names lies beside it, as its lookup expects.
    wchar_t helper[64] = {};
    // The full path matters: a bare file name would make the profile call look in the Windows
    // folder. With an empty default, a missing entry fails the comparison below instead of passing
    // unnoticed.
    GetPrivateProfileStringW(L"User Mode Printer Driver Information", L"QVAUDF01", L"", helper, ARRAYSIZE(helper),
                             dataFile.c_str());
    EXPECT_STREQ(helper, L"Q_DAUDF1.DLL");
    for (const std::wstring& file : {dataFile, setupData, folder + L"\\" + helper})
        EXPECT_TRUE(Exists(file)) << Utf8(file);
}

TEST_F(KitInstalled, SetupDataAnswersForTheInstalledPrinterAndDriver)
{
    const std::wstring driverKey = std::wstring(kDriverKeyPrefix) + kKitDriverName;
    const std::wstring menuKey = driverKey + L"\\Menu";
    const std::wstring profileKey = L"Software\\KOLBA\\ORVA\\Profile";
    const std::wstring model = SuiteFile(L"Q_SMODEL.INI");
    // The key member refers to the strings declared above rather than copying them. namesFile is
    // set where the whole value is a path that must exist, be it a file or the suite folder.
    // Values with a switch, such as "Q_SUTY.DLL /U1", or with a "%s" in front are not paths as
    // they stand, so only their text is compared. Entry 922 is expected to give empty text.
    const struct {
        const std::wstring& key;
        const wchar_t* name;
        std::wstring expected;
        bool namesFile;
    } rows[] = {
        {driverKey, L"ModelID", kKitModelId, false},
        {driverKey, L"InstallPath", kSuite, true},
        {driverKey, L"Profile", model, true},
        {profileKey, kKitModelId, model, true},
        {driverKey, L"Q_SRUN", SuiteFile(L"Q_S20RN1.EXE"), true},
        {driverKey, L"MapFileName", L"Q_SKitMapFile", false},
        {driverKey, L"SMRT_VENDRA", SuiteFile(L"Q_SINKORD.DLL"), true},
        {driverKey, L"DepExe", SuiteFile(L"Q_SORDER.EXE"), true},
        {driverKey, L"DriverUpdateName", SpoolerDriverFolder() + L"\\Q_SUPD.EXE", true},
        {menuKey, L"Separators", L"3,6", false},
        {menuKey, L"920", SuiteFile(L"Q_SUTY.DLL /U1"), false},
        {menuKey, L"921", SuiteFile(L"Q_SUTY.DLL /U2"), false},
        {menuKey, L"930", L"%sQ_SUPD.EXE /silent", false},
        {menuKey, L"931", SuiteFile(L"Q_SORDER.EXE /MENU"), false},
        {menuKey, L"932", SuiteFile(L"Q_S20RN1.EXE /DETAILS"), false},
        {menuKey, L"950", SuiteFile(L"Q_SMANUAL.TXT"), true},
        {menuKey, L"922", L"", false},
    };
    for (const auto& row : rows) {
        const std::string what = Utf8(row.key) + " " + Utf8(row.name);
        // Both lookups must give the same answer, whether they start from the printer or from its
        // driver.
        EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, row.key.c_str(), row.name), row.expected) << what;
        EXPECT_EQ(SetupDataView::GetValueByDriver(kKitDriverName, row.key.c_str(), row.name), row.expected) << what;
        if (row.namesFile) {
            EXPECT_TRUE(Exists(row.expected)) << what;
        }
    }
}

TEST_F(KitInstalled, ModelDataFileNamesTheInstalledLibraries)
{
    const std::wstring model = SuiteFile(L"Q_SMODEL.INI");
    // The file holds library names without a folder; namesSuiteFile marks those that must lie in
    // the suite folder. Each language takes two steps: its code is listed under "Language", and
    // the section named after that code gives the resource library.
    const struct {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* expected;
        bool namesSuiteFile;
    } rows[] = {
        {kKitModelId, L"TrayIconSelected", L"0", false},
        {kKitModelId, L"TrayIconEnable", L"1", false},
        {kKitModelId, L"TrayIconEndTime", L"5000", false},
        {kKitModelId, L"PrnDll", L"Q_SPRN.DLL", true},
        {kKitModelId, L"BmpDll", L"Q_SBMP.DLL", true},
        {kKitModelId, L"UTILITY", L"Q_SUTY.DLL", true},
        {L"Language", L"ENU", L"09,01", false},
        {L"ENU", L"ResDll", L"Q_SRESENU.DLL", true},
        {L"Language", L"DEU", L"07,01", false},
        {L"DEU", L"ResDll", L"Q_SRESDEU.DLL", true},
        {L"Language", L"ARA", L"01,01", false},
        {L"ARA", L"ResDll", L"Q_SRESARA.DLL", true},
    };
    for (const auto& row : rows) {
        wchar_t value[kTextCapacity] = {};
        GetPrivateProfileStringW(row.section, row.key, L"", value, kTextCapacity, model.c_str());
        EXPECT_STREQ(value, row.expected) << Utf8(row.section) << " " << Utf8(row.key);
        if (row.namesSuiteFile) {
            // The check uses the value read, not the expected one, so it follows the same path as
            // a program that reads the file.
            EXPECT_TRUE(Exists(SuiteFile(value))) << Utf8(value);
        }
    }
}

TEST_F(KitInstalled, MainProgramReadsPrinterPortAndModelFromAParameterFile)
{
    // Each case writes a different parameter text but must lead to the same printer, port, model
    // id and driver; only the preferences field differs. The last case gives nothing but the
    // printer, so the program has to find the other three itself.
    const struct {
        const char* what;
        WideString text;
        const char* preferences;
    } cases[] = {
        {"status window", FormatStatusWindowParams(kPrinter, kPort, kKitModelId, false), ""},
        {"monitoring preferences", FormatStatusWindowParams(kPrinter, kPort, kKitModelId, true), "/E"},
        {"suite program", FormatSuiteProgramParams(L"/DETAILS", kPrinter, kKitModelId, kKitDriverName, kPort), ""},
        // Port, driver and model id completed from the spooler and the setup data.
        {"printer alone", WideString(L"/P \"") + kPrinter + L"\"", ""},
    };
    for (const auto& c : cases) {
        // Made anew for each case and before the program starts, so the single line expected below
        // comes from this run.
        const CallsFile calls;
        const std::vector<unsigned char> bytes = ParamFileBytes(c.text);
        TempFile file;
        DWORD written = 0;
        ASSERT_TRUE(file.Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written)) << c.what;
        const std::wstring path = file.Name();
        // The path is quoted because the temporary folder's name may contain blanks. The same text
        // is later compared with the command line that the program recorded, which does not
        // include the program's own name.
        const std::wstring arguments = L"/FU \"" + path + L"\"";
        const ProgramRun run = RunToEnd(L"\"" + SuiteFile(L"Q_S20RN1.EXE") + L"\" " + arguments);
        EXPECT_EQ(run.exitCode, 0u) << c.what;

        const std::vector<std::string> lines = calls.Lines();
        // Fatal, because lines[0] is read next; the check on the number of fields guards the
        // indexes below in the same way.
        ASSERT_EQ(lines.size(), 1u) << c.what;
        const std::vector<std::string> fields = Fields(lines[0]);
        ASSERT_EQ(fields.size(), 8u) << lines[0];
        EXPECT_EQ(fields[kProgram], "Q_S20RN1.EXE") << c.what;
        EXPECT_EQ(fields[kCommandLine], Utf8(arguments)) << c.what;
        // Compares the raw file content, so a change in encoding or byte order shows even where
        // the parsed fields would still agree.
        EXPECT_EQ(fields[kBytes], Hex(bytes)) << c.what;
        EXPECT_EQ(fields[kPrinterField], Utf8(kPrinter)) << c.what;
        EXPECT_EQ(fields[kPortField], Utf8(kPort)) << c.what;
        EXPECT_EQ(fields[kModelField], Utf8(kKitModelId)) << c.what;
        EXPECT_EQ(fields[kDriverField], Utf8(kKitDriverName)) << c.what;
        EXPECT_EQ(fields[kPreferences], c.preferences) << c.what;
        // The program's parser deletes a parameter file that no start-up value names.
        EXPECT_FALSE(Exists(path)) << c.what;
    }
}

TEST_F(KitInstalled, StartupValueStartsTheProgramForThePrinterWithAParameterFile)
{
    const std::wstring program = SuiteFile(L"Q_S20RN1.EXE");
    // The switch text is empty here, since the program is started for the printer as a whole and
    // not for one menu command. Both rounds must write these same bytes.
    const std::vector<unsigned char> expectedBytes =
        ParamFileBytes(FormatSuiteProgramParams(L"", kPrinter, kKitModelId, kKitDriverName, kPort));
    // Empty in the first round, which has no earlier file to check; afterwards it holds the path
    // of the file written last.
    std::wstring previous;
    // Written twice: the second value replaces the first, and the first value's file goes with it.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Kitctl({L"startup", kPrinter, program}).exitCode, 0u);
        const std::wstring data = ReadRunValue(kPrinter);
        wchar_t paramFile[kTextCapacity] = {};
        ASSERT_TRUE(ParamFileOfRunValue(data.c_str(), paramFile, kTextCapacity)) << Utf8(data);
        // Building the value again from the program and the extracted path must give the same
        // text, which shows that the writer and ParamFileOfRunValue agree on the format.
        EXPECT_EQ(data, StartupValueData(program, paramFile));
        TempFile reader;
        BYTE* bytes = nullptr;
        DWORD size = 0;
        ASSERT_TRUE(reader.ReadAll(paramFile, &bytes, &size));
        // The two added zeros are part of the size: a file of 100 bytes gives 102, of which the
        // first 100 are compared.
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + size - 2), expectedBytes);  // ReadAll adds two zeros
        if (!previous.empty()) {
            EXPECT_FALSE(Exists(previous));
        }
        previous = paramFile;
    }

    // Started as the log-on would start it, the program reads the file and keeps it.
    {
        const CallsFile calls;
        // The registry value is used unchanged as the whole command line, so its quoting is tested
        // too.
        EXPECT_EQ(RunToEnd(ReadRunValue(kPrinter)).exitCode, 0u);
        const std::vector<std::string> lines = calls.Lines();
        ASSERT_EQ(lines.size(), 1u);
        const std::vector<std::string> fields = Fields(lines[0]);
        ASSERT_EQ(fields.size(), 8u);
        EXPECT_EQ(fields[kPrinterField], Utf8(kPrinter));
        EXPECT_EQ(fields[kPortField], Utf8(kPort));
        EXPECT_EQ(fields[kModelField], Utf8(kKitModelId));
        EXPECT_EQ(fields[kDriverField], Utf8(kKitDriverName));
    }
    EXPECT_TRUE(Exists(previous));

    // The program keeps a file that a start-up value names, so the test has to delete both the
    // value and the file itself. Left behind, they would stay in the user's log-on.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kPrinter);
    DeleteFileW(previous.c_str());
}

TEST_F(KitInstalled, PrinterCommandsChangeThePrinterTheyName)
{
    const std::wstring first = L"Kit Test Second";
    const std::wstring renamed = L"Kit Test Renamed";
    // The steps run in order and each starts from the state the one before it left, so they cannot
    // be moved around freely. The printer member names the printer to look at afterwards, which
    // for the rename is the old name. Each args list refers to an array that lives as long as this
    // table, because it is initialised in place; a copy of a row would not extend that life.
    const struct {
        std::initializer_list<std::wstring> args;
        const std::wstring& printer;
        bool exists;
        const wchar_t* port;
        int orv;  // -1: absent
    } steps[] = {
        {{L"add-printer", first, L"KITPORT2:"}, first, true, L"KITPORT2:", -1},
        {{L"add-printer", first, L"KITPORT2:"}, first, true, L"KITPORT2:", -1},  // again: already there
        {{L"orv-setting", first, L"1"}, first, true, L"KITPORT2:", 1},
        // Port and ORVSetting move to the new name; the old one is gone.
        {{L"rename-printer", first, renamed}, first, false, L"", -1},
        {{L"orv-setting", renamed, L"clear"}, renamed, true, L"KITPORT2:", -1},
        {{L"orv-setting", renamed, L"clear"}, renamed, true, L"KITPORT2:", -1},  // again: nothing to clear
        {{L"delete-printer", renamed}, renamed, false, L"", -1},
        {{L"delete-printer", renamed}, renamed, false, L"", -1},  // again: nothing to delete
    };
    for (const auto& step : steps) {
        const std::string what = Utf8(*step.args.begin()) + " " + Utf8(step.printer);
        const ProgramRun run = Kitctl(step.args);
        EXPECT_EQ(run.exitCode, 0u) << what << ": " << run.err;
        const PrinterState state = ReadPrinterState(step.printer);
        EXPECT_EQ(state.exists, step.exists) << what;
        EXPECT_EQ(state.port, step.port) << what;
        // An absent setting is turned into -1, so that one number covers both cases: a stored 1
        // compares as 1, a cleared one as -1.
        EXPECT_EQ(state.hasOrv ? static_cast<int>(state.orv) : -1, step.orv) << what;
    }
    // Read once the whole table has run, so the deletion has already taken the new name away as
    // well.
    const PrinterState afterRename = ReadPrinterState(renamed);
    EXPECT_FALSE(afterRename.exists);
}

TEST_F(KitInstalled, InkOrderSwitchesTheDriversInkOrderingKey)
{
    // The first round has to show the key gone, the second that it comes back, and the third that
    // switching it on again does no harm. Ending with "on" leaves the key in place for later
    // tests.
    for (const bool on : {false, true, true}) {
        EXPECT_EQ(Kitctl({L"ink-order", on ? L"on" : L"off"}).exitCode, 0u);
        EXPECT_EQ(InkOrderKeyExists(), on);
    }
}

TEST_F(KitInstalled, InstallingAgainSucceedsAndChangesNothing)
{
    // Taken with the kit already installed by the fixture, so any difference afterwards comes from
    // the second install.
    const std::string before = Snapshot();
    const ProgramRun run = Kitctl({L"install", L"--suite", kSuite});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(KitInstalled, RefusedCommandsSayWhyAndChangeNothing)
{
    // Exit code 2 stands for a command that is wrong as written: none given, too few arguments, a
    // blank in the suite path or a bad setting. Exit code 1 stands for a well-formed command that
    // the system's state does not allow, such as a missing file or printer. Each reason is only a
    // part of the message, so the wording around it may vary.
    const struct {
        std::initializer_list<std::wstring> args;
        DWORD exitCode;
        const char* reason;
    } cases[] = {
        {{}, 2, "no command given"},
        {{L"add-printer", L"Kit Test Other"}, 2, "takes 2 argument(s)"},
        {{L"install", L"--suite", L"C:\\Qs Kit Tests"}, 2, "holds a blank"},
        {{L"orv-setting", kPrinter, L"on"}, 2, "is neither a number"},
        {{L"install", L"--suite", L"C:\\QsKitTestsElsewhere", L"--from", L"C:\\QsKitTests\\Missing"},
         1,
         "missing kit file C:\\QsKitTests\\Missing\\"},
        {{L"startup", kPrinter, L"C:\\QsKitTests\\Missing.EXE"}, 1, "missing file C:\\QsKitTests\\Missing.EXE"},
        {{L"orv-setting", L"Kit Test Missing", L"1"}, 1, "there is no printer \"Kit Test Missing\""},
        {{L"rename-printer", L"Kit Test Missing", L"Kit Test Other"}, 1, "there is no printer \"Kit Test Missing\""},
        {{L"add-printer", kPrinter, L"KITPORT9:"}, 1, "already exists"},
    };
    // One snapshot serves all cases. Since each case is compared with it, a change shows first at
    // the command that made it.
    const std::string before = Snapshot();
    for (const auto& c : cases) {
        const ProgramRun run = Kitctl(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.reason;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the program's name.
        EXPECT_EQ(run.err.rfind("kitctl: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.reason;
        EXPECT_EQ(Snapshot(), before) << c.reason;
    }
    // This folder was the target of the install whose kit files were missing. Its absence shows
    // that the command stopped before creating anything there.
    EXPECT_FALSE(Exists(L"C:\\QsKitTestsElsewhere"));
}

TEST_F(KitInstalled, RemoveTakesAwayWhatInstallPutThereAndInstallBringsItBack)
{
    const std::wstring folder = SpoolerDriverFolder();
    // Without --suite, remove takes the folder from the installed driver's setup data.
    const ProgramRun run = Kitctl({L"remove"});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    // Remove also deletes the printers that use the kit's driver, here the one the fixture added,
    // and reports each by name.
    EXPECT_NE(run.out.find("deleted printer \"" + Utf8(kPrinter) + "\""), std::string::npos) << run.out;
    DriverFileLocator locator;
    WideString dataFile;
    WideString directory;
    EXPECT_FALSE(locator.GetDriverFiles(kKitDriverName, &dataFile, &directory));
    EXPECT_FALSE(ReadPrinterState(kPrinter).exists);
    EXPECT_FALSE(InkOrderKeyExists());
    for (const wchar_t* file : {L"Q_SKIT.DAT", L"Q_SKIT.INF", L"Q_SUPD.EXE"})
        EXPECT_FALSE(Exists(folder + L"\\" + file)) << Utf8(file);
    // The folder itself must be gone, not just the files in it, as Exists is true for an empty
    // folder too.
    EXPECT_FALSE(Exists(kSuite));
    EXPECT_EQ(Kitctl({L"remove", L"--suite", kSuite}).exitCode, 0u);  // nothing left to remove

    // Brings back what SetUpTestSuite made. The fixture installs only once and s_ready stays true,
    // so without this the tests that run later would find no kit.
    EXPECT_EQ(Kitctl({L"install", L"--suite", kSuite}).exitCode, 0u);
    EXPECT_EQ(Kitctl({L"add-printer", kPrinter, kPort}).exitCode, 0u);
    EXPECT_TRUE(ReadPrinterState(kPrinter).exists);
    EXPECT_TRUE(Exists(SuiteFile(L"Q_S20RN1.EXE")));
}
