// The real Q_S40RPT.EXE started as a process: what it prints for printers of the bench, and that running it
// leaves the registry, the files and the instance map exactly as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/unique_handle.h"
#include "config/printer_records.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/printers.h"
#include "support/process.h"
#include "support/program_log.h"
#include "support/registry.h"

using namespace testenv;

namespace {

struct ReportRun {
    bool finished = false;
    DWORD exitCode = 0;
    std::wstring text;  // standard output, decoded from UTF-8
};

std::wstring ReportPath()
{
    return ToWindowsPath(QS_REPORT_PATH);
}

std::wstring FromUtf8(const std::string& bytes)
{
    if (bytes.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
    return text;
}

// Runs the report with its output going to a file, as "Q_S40RPT.EXE ... > report.txt" does.
ReportRun RunReport(const std::wstring& arguments)
{
    ReportRun run;
    const std::wstring outPath = TempFolder() + L"qs_report_output.txt";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    {
        UniqueKernelHandle out(CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out) return run;
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = nullptr;
        si.hStdOutput = out.get();
        si.hStdError = out.get();
        std::wstring commandLine = L"\"" + ReportPath() + L"\" " + arguments;
        PROCESS_INFORMATION pi = {};
        if (!CreateProcessW(ReportPath().c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                            &pi))
            return run;
        UniqueKernelHandle process(pi.hProcess);
        UniqueKernelHandle thread(pi.hThread);
        if (WaitForSingleObject(process.get(), 30000) != WAIT_OBJECT_0) {
            TerminateProcess(process.get(), 99);
            return run;
        }
        run.finished = true;
        GetExitCodeProcess(process.get(), &run.exitCode);
    }
    run.text = FromUtf8(ReadBytes(outPath));
    DeleteFileW(outPath.c_str());
    return run;
}

ReportRun RunReportFor(const std::wstring& printer)
{
    return RunReport(L"\"" + printer + L"\"");
}

// The value of the first "name: value" line; "<missing>" when the report has no such line.
std::wstring Line(const ReportRun& run, const std::wstring& name)
{
    const std::wstring prefix = name + L": ";
    std::size_t start = 0;
    while (start < run.text.size()) {
        std::size_t end = run.text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = run.text.size();
        if (run.text.compare(start, prefix.size(), prefix) == 0)
            return run.text.substr(start + prefix.size(), end - start - prefix.size());
        start = end + 2;
    }
    return L"<missing>";
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::string Show(const std::wstring& text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), length, nullptr, nullptr);
    return out;
}

// Every line the report must give whatever it finds: one fact each, with its reason when missing.
void ExpectEveryFactStated(const ReportRun& run)
{
    for (const wchar_t* name : {L"Program version", L"Printer name", L"Printer", L"Helper library", L"Model id",
                                L"Diagnostic log", L"Log file", L"Monitoring record", L"Run value"})
        EXPECT_NE(Line(run, name), L"<missing>") << Show(name) << "\n" << Show(run.text);
    const bool mapStated = Line(run, L"Instance map") != L"<missing>";
    EXPECT_TRUE(mapStated) << Show(run.text);
}

constexpr const wchar_t* kBareDriver = L"QS Report Bare Driver";

class SupportReport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(AddTestPrinter(L"Report P1", L"USB021"));
        // A driver whose setup data the tests take away: its files are its own, not the usual bench driver's.
        ASSERT_TRUE(InstallTestDriver({kBareDriver, L"QSRPTBARE", L"1234", L"", ""}));
        ASSERT_TRUE(AddTestPrinter(L"Report Bare", L"USB022", kBareDriver));
    }
    static void TearDownTestSuite()
    {
        DeleteTestPrinter(L"Report P1");
        DeleteTestPrinter(L"Report Bare");
    }
};

}  // namespace

TEST_F(SupportReport, KitPrinterWithSetupData)
{
    const ReportRun run = RunReportFor(L"Report P1");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << Show(run.text);
    ExpectEveryFactStated(run);
    const std::wstring dir = DriverDirectory();
    EXPECT_EQ(Show(Line(run, L"Program version")), QS_PROJECT_VERSION);
    EXPECT_EQ(Line(run, L"Printer"), L"found");
    EXPECT_EQ(Line(run, L"Driver name"), TestDriverName());
    EXPECT_EQ(Line(run, L"Port name"), L"USB021");
    EXPECT_TRUE(EqualNoCase(Line(run, L"Setup-data file"), dir + L"\\QSBENCH.INF")) << Show(run.text);
    EXPECT_EQ(Line(run, L"Setup-data file size"),
              std::to_wstring(ReadBytes(dir + L"\\QSBENCH.INF").size()) + L" bytes");
    EXPECT_EQ(Line(run, L"Setup data \"ModelID\""), L"1234");
    EXPECT_EQ(Line(run, L"Setup data \"Q_SRUN\""), L"not set");
    EXPECT_EQ(Line(run, L"Model id"), L"1234");
    EXPECT_TRUE(EqualNoCase(Line(run, L"Model data file"), dir + L"\\QSMODEL.INI (present)")) << Show(run.text);
    EXPECT_EQ(Line(run, L"Language section"), L"ENU");
    EXPECT_TRUE(EqualNoCase(Line(run, L"Resource library"), dir + L"\\Q_SRESENU.DLL (present)")) << Show(run.text);
    EXPECT_TRUE(EqualNoCase(Line(run, L"Helper library"), dir + L"\\Q_DAUDF1.DLL (present)")) << Show(run.text);
    EXPECT_TRUE(EqualNoCase(Line(run, L"Main program"), dir + L"\\Q_S20RN1.EXE (present)")) << Show(run.text);
    // No instance ever ran for the printer: the report names the missing record and does not make one.
    EXPECT_EQ(Line(run, L"Monitoring record").rfind(L"not present (", 0), 0u) << Show(run.text);
    wchar_t record[260] = {};
    EXPECT_NE(FindPrinterRecord(L"Report P1", 0, record, 260), 0) << Show(record);
}

TEST_F(SupportReport, PrinterWithoutSetupDataSaysWhy)
{
    const std::wstring dir = DriverDirectory();
    struct Case {
        const char* what;
        std::string dataFile;  // the driver data file's content; the setup-data file is removed in every case
        const wchar_t* setupDataLine;
    };
    const Case cases[] = {
        {"named but missing", "[User Mode Printer Driver Information]\r\nSADatI=QSRPTBARE.INF\r\n", nullptr},
        {"not named", "[User Mode Printer Driver Information]\r\n",
         L"none (the driver data file has no \"SADatI\" entry)"},
    };
    DeleteFileW((dir + L"\\QSRPTBARE.INF").c_str());
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBytes(dir + L"\\QSRPTBARE.DAT", c.dataFile)) << c.what;
        const ReportRun run = RunReportFor(L"Report Bare");
        ASSERT_TRUE(run.finished) << c.what;
        EXPECT_EQ(run.exitCode, 0u) << c.what;
        ExpectEveryFactStated(run);
        EXPECT_EQ(Line(run, L"Driver name"), kBareDriver) << c.what;
        if (c.setupDataLine != nullptr) {
            EXPECT_EQ(Line(run, L"Setup-data file"), c.setupDataLine) << c.what;
        } else {
            EXPECT_TRUE(EqualNoCase(Line(run, L"Setup-data file"), dir + L"\\QSRPTBARE.INF")) << Show(run.text);
            EXPECT_EQ(Line(run, L"Setup-data file size"), L"unknown (no such file)") << c.what;
        }
        EXPECT_EQ(Line(run, L"Setup data"), L"no answers (no setup-data file to read)") << c.what;
        EXPECT_EQ(Line(run, L"Model id"), L"unknown (no setup data)") << c.what;
    }
}

TEST_F(SupportReport, UnknownPrinterAndBadUsageEndWithNonZero)
{
    const ReportRun missing = RunReportFor(L"Report No Such Printer");
    ASSERT_TRUE(missing.finished);
    EXPECT_EQ(missing.exitCode, 1u);
    ExpectEveryFactStated(missing);
    EXPECT_EQ(Line(missing, L"Printer"), L"not found (the spooler knows no printer of this name)");
    EXPECT_EQ(Line(missing, L"Driver files"), L"unknown (printer not found)");

    for (const wchar_t* arguments : {L"", L"\"Report P1\" \"Report Bare\"", L"\"\""}) {
        const ReportRun usage = RunReport(arguments);
        ASSERT_TRUE(usage.finished) << Show(arguments);
        EXPECT_EQ(usage.exitCode, 2u) << Show(arguments);
        EXPECT_EQ(usage.text.rfind(L"Usage: Q_S40RPT.EXE", 0), 0u) << Show(usage.text);
    }
}

TEST_F(SupportReport, NonLatinPrinterNameSurvivesTheOutput)
{
    const std::wstring printer = L"\x041F\x0440\x0438\x043D\x0442\x0435\x0440 \x6253\x5370\x673A Report";
    ASSERT_TRUE(AddTestPrinter(printer, L"USB024"));
    const ReportRun run = RunReportFor(printer);
    DeleteTestPrinter(printer);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << Show(run.text);
    EXPECT_EQ(Line(run, L"Printer name"), L"\"" + printer + L"\"");
    EXPECT_EQ(Line(run, L"Printer"), L"found");
    EXPECT_EQ(Line(run, L"Model id"), L"1234");
}

namespace {

// A key's whole tree as text: every value's name, type and bytes, then every subkey, in the registry's order.
std::wstring DumpKey(HKEY root, const std::wstring& path)
{
    UniqueRegKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return path + L" <missing>\n";
    std::wstring dump = path + L"\n";
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        DWORD nameLength = 16384;
        DWORD type = 0;
        BYTE data[8192];
        DWORD size = sizeof data;
        if (RegEnumValueW(key.get(), index, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        dump += L"  " + std::wstring(name, nameLength) + L" " + std::to_wstring(type) + L" ";
        for (DWORD i = 0; i < size; ++i) dump += std::to_wstring(data[i]) + L",";
        dump += L"\n";
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key.get(), index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        dump += DumpKey(root, path + L"\\" + std::wstring(name, nameLength));
    }
    return dump;
}

std::string MapBytes(const wchar_t* name)
{
    UniqueKernelHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, name));
    if (!mapping) return {};
    UniqueMapView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 527000));
    if (!view) return {};
    return std::string(static_cast<const char*>(view.get()), 527000);
}

struct Snapshot {
    std::vector<std::wstring> keys;
    std::vector<std::string> files;
    std::string map;
};

}  // namespace

TEST_F(SupportReport, ChangesNothingWhileAnInstanceRuns)
{
    const std::wstring printer = L"Report Snap";
    ASSERT_TRUE(AddTestPrinter(printer, L"USB025"));
    const std::wstring paramFile = WriteParamFile(L"Q_Srpt1.tmp", L"/P \"Report Snap\"\n/EF \"HKCU\"");
    ASSERT_FALSE(paramFile.empty());
    ASSERT_TRUE(SetRunValue(printer, L"\"" + ProgramPath() + L"\" /FU \"" + paramFile + L"\""));

    // The instance starts with the log off, so it never writes it; then the log is switched on for the report.
    EnableLog(false);
    Process instance;
    ASSERT_TRUE(instance.Start(ProgramPath(), L"/P \"Report Snap\""));
    ASSERT_NE(WaitForFrameWindow(instance.Id(), 10000), nullptr);
    // Start-up has written all it writes once the printer library has completed the record (the map's record
    // was claimed before).
    ASSERT_TRUE(PollUntil(10000, [] {
        wchar_t path[260] = {};
        UniqueRegKey record;
        DWORD enable = 0;
        DWORD size = sizeof enable;
        return FindPrinterRecord(L"Report Snap", 0, path, 260) == 0 &&
               RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, record.put()) == ERROR_SUCCESS &&
               RegQueryValueExW(record.get(), L"TrayIconEnable", nullptr, nullptr, reinterpret_cast<BYTE*>(&enable),
                                &size) == ERROR_SUCCESS;
    }));
    EnableLog();
    ASSERT_TRUE(WriteBytes(LogPath(), "0001;    0:00.001; before the report\r\n"));

    const std::wstring dir = DriverDirectory();
    const auto take = [&] {
        Snapshot s;
        s.keys = {DumpKey(HKEY_CURRENT_USER, L"Software\\KOLBA"),
                  DumpKey(HKEY_CURRENT_USER, L"software\\Microsoft\\Windows\\CurrentVersion\\Run"),
                  DumpKey(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Print\\Printers\\" + printer),
                  DumpKey(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Print\\Environments")};
        for (const std::wstring& file :
             {dir + L"\\QSBENCH.INF", dir + L"\\QSBENCH.DAT", dir + L"\\QSMODEL.INI", paramFile, LogPath()})
            s.files.push_back(ReadBytes(file));
        s.map = MapBytes(L"OrvV5MapFile_Ink");
        return s;
    };
    const Snapshot before = take();
    const ReportRun run = RunReportFor(printer);
    const Snapshot after = take();

    HWND frame = FindFrameWindow(instance.Id());
    if (frame != nullptr) PostMessageW(frame, WM_CLOSE, 0, 0);
    instance.Wait(10000);
    DeleteRunValue(printer);
    DeleteFileW(paramFile.c_str());
    DeleteTestPrinter(printer);
    ResetLog();

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << Show(run.text);
    // What it read while the instance ran.
    EXPECT_EQ(Line(run, L"Diagnostic log"), L"on (\"Q_SIC\" is 1)");
    EXPECT_EQ(Line(run, L"Parameter file"), paramFile);
    EXPECT_EQ(Line(run, L"Parameter file switch /P"), L"\"Report Snap\"");
    EXPECT_EQ(Line(run, L"Parameter file switch /EF"), L"\"HKCU\"");
    EXPECT_EQ(
        Line(run, L"Monitoring record").rfind(L"HKEY_CURRENT_USER\\Software\\KOLBA\\ORVA\\ORVData\\QVLTarget\\P", 0),
        0u)
        << Show(run.text);
    EXPECT_EQ(Line(run, L"Instance map name"), L"OrvV5MapFile_Ink");
    EXPECT_NE(Line(run, L"Instance map record of this printer"), L"none") << Show(run.text);
    EXPECT_NE(run.text.find(L"\"Report Snap\", selector 0: empty, selectors 1-2: empty, selector 3: window 0x"),
              std::wstring::npos)
        << Show(run.text);

    ASSERT_EQ(before.keys.size(), after.keys.size());
    for (std::size_t i = 0; i < before.keys.size(); ++i)
        EXPECT_EQ(before.keys[i], after.keys[i]) << Show(before.keys[i]);
    for (std::size_t i = 0; i < before.files.size(); ++i) {
        EXPECT_FALSE(before.files[i].empty()) << i;
        EXPECT_EQ(before.files[i], after.files[i]) << i;
    }
    EXPECT_FALSE(before.map.empty());
    EXPECT_TRUE(before.map == after.map);
}
