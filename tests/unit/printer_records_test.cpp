// Monitoring records against the prefix's real registry and spooler, with the kit's printer library.
#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/named_lock.h"
#include "base/unique_handle.h"
#include "config/printer_records.h"
#include "config/profile.h"
#include "setupdata/setup_data_cache.h"
#include "support/files.h"
#include "support/kit_calls.h"
#include "support/paths.h"
#include "support/printers.h"
#include "support/text.h"

using namespace testenv;

namespace {

constexpr const wchar_t* kDriver = L"QS Records Driver";
constexpr const wchar_t* kLivePrinter = L"QS Records Live";
constexpr const wchar_t* kGonePrinter = L"QS Records Gone";
constexpr const wchar_t* kTreeKey = L"Software\\KOLBA\\ORVA\\ORVData\\QsTreeTest";
const std::wstring kLongName(240, L'n');  // a subkey whose path does not fit into 260 characters
constexpr const wchar_t* kRecordsLock = L"Q_S40IC_PrinterRecordsLock";  // shared with the suite's other programs

std::string Ascii(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) out.push_back(static_cast<char>(c));
    return out;
}

// The driver's installation folder holds the kit's printer library and a library without its export.
std::wstring InstallFolder()
{
    return TempFolder() + L"qs_records_install";
}

bool InstallDriver(const std::string& installPath)
{
    return InstallTestDriver({kDriver, L"QSRECDRV", L"1234", L"",
                              "REGENTER=1,\"InstallPath\",\"" + installPath +
                                  "\"\r\n"
                                  "REGENTER=1,\"Profile\",\"" +
                                  Ascii(InstallFolder()) + "\\MODEL.INI\"\r\n"});
}

std::wstring RecordPath(const wchar_t* target, int number)
{
    wchar_t digits[17];
    swprintf(digits, 17, L"%016d", number);
    return std::wstring(target) + L"\\P" + digits;
}

bool KeyExists(const std::wstring& path)
{
    UniqueRegKey key;
    return RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

void MakeKey(const std::wstring& path)
{
    UniqueRegKey key;
    RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
}

// A record made by hand; bytes of "Name" as given (no value for null), so unterminated names can be stored.
void MakeRecord(const wchar_t* target, int number, const wchar_t* name, DWORD nameBytes = 0)
{
    const std::wstring path = RecordPath(target, number);
    MakeKey(path);
    if (name == nullptr) return;
    if (nameBytes == 0) nameBytes = static_cast<DWORD>((wcslen(name) + 1) * sizeof(wchar_t));
    RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), L"Name", REG_SZ, name, nameBytes);
}

DWORD ReadDword(const std::wstring& path, const wchar_t* name)
{
    DWORD value = 0xDEAD;
    DWORD size = sizeof value;
    RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

std::wstring ReadText(const std::wstring& path, const wchar_t* name)
{
    wchar_t text[260] = {};
    DWORD size = sizeof text;
    RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size);
    return text;
}

// Until the driver's setup data has stayed unchanged long enough to be trusted, within the current operation.
void LetSetupDataSettle()
{
    SetupDataFaultRecord faults;
    wchar_t library[260];
    do {
        (void)GetPrnDllPath(library, 260, kDriver, L"1234", kLivePrinter);
    } while (WaitForSetupDataToSettle(faults));
}

class PrinterRecords : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::wstring folder = InstallFolder();
        CreateDirectoryW(folder.c_str(), nullptr);
        for (const wchar_t* file : {L"Q_SPRN.DLL", L"Q_SBMP.DLL"})
            ASSERT_TRUE(CopyFileW(KitPath(file).c_str(), (folder + L"\\" + file).c_str(), FALSE));
        ASSERT_TRUE(WriteBytes(folder + L"\\MODEL.INI",
                               "[1234]\r\nPrnDll=Q_SPRN.DLL\r\n[odd]\r\nPrnDll=Q_SBMP.DLL\r\n"
                               "[missing]\r\nPrnDll=Q_SMISSING.DLL\r\n"));
        ASSERT_TRUE(InstallDriver(Ascii(folder)));
        ASSERT_TRUE(AddTestPrinter(kLivePrinter, L"FILE:", kDriver));
        ASSERT_TRUE(AddTestPrinter(kGonePrinter, L"FILE:", kDriver));
        DeleteTestPrinter(kGonePrinter);
    }
    static void TearDownTestSuite() { DeleteTestPrinter(kLivePrinter); }
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        // The keys that stop DeleteRegTree on purpose go first.
        for (const std::wstring& parent : {std::wstring(kTreeKey), RecordPath(kRecordsByPrinterKey, 0)})
            RegDeleteKeyW(HKEY_CURRENT_USER, (parent + L"\\" + kLongName).c_str());
        for (const wchar_t* key : {kRecordsByPrinterKey, kRecordsByPortKey, kTreeKey}) DeleteRegTree(key);
    }

    wchar_t m_szPath[260] = {};
};

}  // namespace

TEST_F(PrinterRecords, CreateTakesTheLowestFreeNumber)
{
    MakeRecord(kRecordsByPrinterKey, 2, L"Third");
    struct Case {
        const wchar_t* name;
        int byPort;
        std::wstring path;
    };
    const Case cases[] = {
        {L"First", 0, RecordPath(kRecordsByPrinterKey, 0)},  // creates the target too
        {L"Second", 0, RecordPath(kRecordsByPrinterKey, 1)},
        {L"Fourth", 0, RecordPath(kRecordsByPrinterKey, 3)},
        {L"LPT1:", 1, RecordPath(kRecordsByPortKey, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CreatePrinterRecord(c.name, c.byPort, m_szPath, 260), 0) << Narrow(c.name);
        EXPECT_EQ(m_szPath, c.path);
        EXPECT_EQ(ReadText(c.path, L"Name"), c.name);
        EXPECT_EQ(ReadDword(c.path, L"Setting"), 0u);
        EXPECT_EQ(ReadDword(c.path, L"Timer"), 10u);
    }
}

TEST_F(PrinterRecords, CreateKeepsTheRecordWhenThePathDoesNotFit)
{
    EXPECT_EQ(CreatePrinterRecord(L"Narrow", 0, m_szPath, 20), 5);
    EXPECT_STREQ(m_szPath, L"");
    EXPECT_EQ(ReadText(RecordPath(kRecordsByPrinterKey, 0), L"Name"), L"Narrow");
}

TEST_F(PrinterRecords, FindByNameOrPortIgnoringCase)
{
    EXPECT_EQ(FindPrinterRecord(L"Printer One", 0, m_szPath, 260), 4);  // no target key yet
    EXPECT_EQ(FindPrinterRecord(L"LPT1:", 1, m_szPath, 260), 4);
    const std::wstring full(260, L'x');
    const std::wstring unterminated = full + L'x';  // a NUL right behind the 520 bytes would be stored too
    MakeRecord(kRecordsByPrinterKey, 0, L"Printer One");
    MakeRecord(kRecordsByPrinterKey, 1, nullptr);
    MakeRecord(kRecordsByPrinterKey, 2, L"Printer Two");
    MakeRecord(kRecordsByPrinterKey, 3, unterminated.c_str(), 520);
    MakeRecord(kRecordsByPortKey, 0, L"LPT1:");
    struct Case {
        std::wstring name;
        int byPort;
        int expected;
        std::wstring path;
    };
    const Case cases[] = {
        {L"Printer Two", 0, 0, RecordPath(kRecordsByPrinterKey, 2)},
        {L"PRINTER one", 0, 0, RecordPath(kRecordsByPrinterKey, 0)},
        {L"lpt1:", 1, 0, RecordPath(kRecordsByPortKey, 0)},
        {L"LPT1:", 0, 1, L""},  // port records are not searched by printer name
        {L"Printer", 0, 1, L""},
        {full, 0, 0, RecordPath(kRecordsByPrinterKey, 3)},  // read without running past the buffer
        {full.substr(1), 0, 1, L""},
    };
    for (const auto& c : cases) {
        m_szPath[0] = L'\0';
        EXPECT_EQ(FindPrinterRecord(c.name.c_str(), c.byPort, m_szPath, 260), c.expected) << Narrow(c.name);
        EXPECT_EQ(m_szPath, c.path) << Narrow(c.name);
    }
    EXPECT_EQ(FindPrinterRecord(L"Printer Two", 0, m_szPath, 20), 1);  // the path does not fit
}

TEST_F(PrinterRecords, DeleteRegTreeRemovesNestedKeys)
{
    const std::wstring tree = kTreeKey;
    for (const wchar_t* sub : {L"\\a\\b\\c", L"\\a\\d", L"\\e"}) MakeKey(tree + sub);
    EXPECT_EQ(DeleteRegTree(kTreeKey), 0);
    EXPECT_FALSE(KeyExists(tree));
    EXPECT_EQ(DeleteRegTree(kTreeKey), -1);  // missing
    EXPECT_EQ(DeleteRegTree(L""), -1);       // would be the whole hive
    EXPECT_TRUE(KeyExists(L"Software"));

    MakeKey(tree + L"\\" + kLongName);
    EXPECT_EQ(DeleteRegTree(kTreeKey), -1);
    EXPECT_TRUE(KeyExists(tree));
}

TEST_F(PrinterRecords, RemoveMarksTheRecordBeforeDeletingIt)
{
    ASSERT_EQ(CreatePrinterRecord(L"Doomed", 0, m_szPath, 260), 0);
    const std::wstring record = m_szPath;
    const std::wstring blocker = record + L"\\" + kLongName;  // stops the deletion halfway
    MakeKey(blocker);
    EXPECT_EQ(RemovePrinterRecord(m_szPath), 0);
    EXPECT_EQ(ReadDword(record, L"Setting"), 255u);

    RegDeleteKeyW(HKEY_CURRENT_USER, blocker.c_str());
    EXPECT_EQ(RemovePrinterRecord(m_szPath), 0);
    EXPECT_FALSE(KeyExists(record));
    EXPECT_EQ(RemovePrinterRecord(m_szPath), -1);
    EXPECT_EQ(RemovePrinterRecord(L""), -1);
}

TEST_F(PrinterRecords, PurgeRemovesStaleRecordsAndKeepsLiveOnes)
{
    struct Case {
        const wchar_t* target;
        const wchar_t* name;  // null: no "Name" value
        bool afterFirst;
        bool afterSecond;
    };
    // The walk's index advances past a removal, so a record that slides into a removed one's place waits.
    const Case cases[] = {
        {kRecordsByPrinterKey, kLivePrinter, true, true},
        {kRecordsByPrinterKey, kGonePrinter, false, false},
        {kRecordsByPrinterKey, L"qs records LIVE", true, true},
        {kRecordsByPrinterKey, L"", false, false},
        {kRecordsByPrinterKey, kLivePrinter, true, true},
        {kRecordsByPrinterKey, nullptr, false, false},
        {kRecordsByPrinterKey, kGonePrinter, true, false},
        {kRecordsByPortKey, L"", false, false},
        {kRecordsByPortKey, L"LPT1:", true, true},  // ports are not checked against the spooler
        {kRecordsByPortKey, nullptr, false, false},
    };
    int number[2] = {};
    for (const auto& c : cases) MakeRecord(c.target, number[c.target == kRecordsByPortKey]++, c.name);

    for (bool second : {false, true}) {
        EXPECT_EQ(PurgePrinterRecords(), 0);
        number[0] = number[1] = 0;
        for (const auto& c : cases) {
            const std::wstring path = RecordPath(c.target, number[c.target == kRecordsByPortKey]++);
            EXPECT_EQ(KeyExists(path), second ? c.afterSecond : c.afterFirst) << Narrow(path);
        }
    }
}

TEST_F(PrinterRecords, PurgeStopsWithoutPrinterTarget)
{
    MakeRecord(kRecordsByPortKey, 0, L"");
    EXPECT_EQ(PurgePrinterRecords(), -1);
    EXPECT_TRUE(KeyExists(RecordPath(kRecordsByPortKey, 0)));
}

TEST_F(PrinterRecords, CreateWithDefaultsCallsThePrinterLibrary)
{
    const RecordedKitCalls calls(L"qs_records_calls.txt");  // the printer library records in this process
    struct Case {
        const wchar_t* printer;
        const wchar_t* port;
        const wchar_t* model;  // the model data file's section names the library
        int expected;
    };
    const Case cases[] = {
        {kLivePrinter, L"FILE:", L"1234", 0},
        {kLivePrinter, L"FILE:", L"odd", 5},      // a library without PrSetRegDefaultValue
        {kLivePrinter, L"FILE:", L"missing", 4},  // named, but not there
        {kLivePrinter, L"FILE:", L"none", 4},     // no library named
        {L"", L"LPT2:", L"1234", 4},              // a port record has no printer to find a library by
    };
    {
        // Asked as a start asks: from setup data that has settled.
        const SetupDataOperation operation;
        LetSetupDataSettle();
        for (const auto& c : cases) {
            const int byPort = c.printer[0] == L'\0';
            EXPECT_EQ(CreatePrinterRecordWithDefaults(c.printer, c.port, c.model, byPort, m_szPath, 260), c.expected)
                << Narrow(c.model);
            EXPECT_EQ(ReadText(m_szPath, L"Name"), byPort ? c.port : c.printer);  // the record stays in any case
        }
    }
    EXPECT_EQ(ReadDword(RecordPath(kRecordsByPrinterKey, 0), L"TrayIconEnable"), 1u);

    // An installation folder given relative to the current folder: the library there is not loaded.
    wchar_t folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    SetCurrentDirectoryW(InstallFolder().c_str());
    ASSERT_TRUE(InstallDriver("."));
    const SetupDataOperation operation;
    LetSetupDataSettle();
    wchar_t library[260];
    ASSERT_EQ(GetPrnDllPath(library, 260, kDriver, L"1234", kLivePrinter), 1);
    EXPECT_STREQ(library, L".\\Q_SPRN.DLL");
    EXPECT_EQ(CreatePrinterRecordWithDefaults(kLivePrinter, L"FILE:", L"1234", 0, m_szPath, 260), 4);
    ASSERT_TRUE(InstallDriver(Ascii(InstallFolder())));
    SetCurrentDirectoryW(folder);

    std::ifstream in{std::filesystem::path(calls.Path())};
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "PrSetRegDefaultValue\tQS Records Live\tQS Records Driver\tFILE:\t1234");
    EXPECT_FALSE(std::getline(in, line));  // no other call reached a library
}

TEST_F(PrinterRecords, FindOrCreateCreatesOnce)
{
    struct Case {
        const wchar_t* printer;
        const wchar_t* port;
        int byPort;
        int createResult;
        std::wstring path;
    };
    const Case cases[] = {
        {kLivePrinter, L"FILE:", 0, 0, RecordPath(kRecordsByPrinterKey, 0)},
        {L"", L"LPT2:", 1, 4, RecordPath(kRecordsByPortKey, 0)},  // the port record is made all the same
    };
    for (const auto& c : cases) {
        for (bool again : {false, true}) {
            int byPort = -1;
            int created = 7;
            m_szPath[0] = L'\0';
            EXPECT_EQ(FindOrCreatePrinterRecord(c.printer, c.port, L"1234", byPort, m_szPath, 260, &created),
                      again ? 0 : c.createResult);
            EXPECT_EQ(byPort, c.byPort);
            EXPECT_EQ(m_szPath, c.path);
            EXPECT_EQ(created, again ? 7 : (c.createResult == 0 ? 1 : 0));  // left alone when found
        }
        EXPECT_EQ(ReadText(c.path, L"Name"), c.byPort ? c.port : c.printer);
    }
}

TEST_F(PrinterRecords, NoRecordIsLeftWithoutItsDefaultsWhileADriverUpdateWritesTheSetupData)
{
    // The update has written the setup data up to the driver's installation folder: the printer library cannot
    // be named yet. A record made now would lack "TrayIconEnable" and read as the icon switched off for good.
    const std::wstring setupData = DriverDirectory() + L"\\QSRECDRV.INF";
    const std::string whole = ReadBytes(setupData);
    const std::size_t cut = whole.find("\"InstallPath\"");
    ASSERT_NE(cut, std::string::npos);
    ASSERT_TRUE(WriteBytes(setupData, whole.substr(0, cut)));
    {
        const SetupDataOperation operation;
        int byPort = -1;
        int created = -1;
        EXPECT_EQ(FindOrCreatePrinterRecord(kLivePrinter, L"FILE:", L"1234", byPort, m_szPath, 260, &created),
                  kRecordNotCompletedForNow);
        EXPECT_EQ(created, 0);
        EXPECT_STREQ(m_szPath, L"");
        EXPECT_FALSE(KeyExists(RecordPath(kRecordsByPrinterKey, 0)));
    }
    // Written whole and settled, the next start makes the record with its defaults.
    ASSERT_TRUE(WriteBytes(setupData, whole));
    const SetupDataOperation operation;
    LetSetupDataSettle();
    int byPort = -1;
    EXPECT_EQ(FindOrCreatePrinterRecord(kLivePrinter, L"FILE:", L"1234", byPort, m_szPath, 260), 0);
    EXPECT_EQ(ReadDword(RecordPath(kRecordsByPrinterKey, 0), L"TrayIconEnable"), 1u);
}

TEST_F(PrinterRecords, ARecordFoundWithoutTheLockIsTakenOnlyWhileItIsStillThePrinters)
{
    const std::wstring first = RecordPath(kRecordsByPrinterKey, 0);
    const std::wstring second = RecordPath(kRecordsByPrinterKey, 1);
    // What happens to the records between the walk without the lock and the lock.
    enum class Meanwhile { Nothing, Removed, RenamedBesideTheRecord, Renamed };
    struct Case {
        Meanwhile meanwhile;
        std::wstring path;  // of the record taken
        int created;        // 7: left alone, the record was found
    };
    const Case cases[] = {
        {Meanwhile::Nothing, first, 7},
        {Meanwhile::Removed, first, 1},                  // made anew, with its defaults
        {Meanwhile::RenamedBesideTheRecord, second, 7},  // the printer's other record is found under the lock
        {Meanwhile::Renamed, first, 1},                  // the renamed one is purged (no such printer), then made
    };
    const SetupDataOperation operation;
    LetSetupDataSettle();
    for (const auto& c : cases) {
        Reset();
        MakeRecord(kRecordsByPrinterKey, 0, kLivePrinter);
        const RecordWalk walk = WalkPrinterRecords(kLivePrinter, 0);
        EXPECT_EQ(walk.candidate, first);
        switch (c.meanwhile) {
            case Meanwhile::Nothing:
                break;
            case Meanwhile::Removed:
                RemovePrinterRecord(first.c_str());
                break;
            case Meanwhile::RenamedBesideTheRecord:
                MakeRecord(kRecordsByPrinterKey, 1, kLivePrinter);
                [[fallthrough]];
            case Meanwhile::Renamed:
                MakeRecord(kRecordsByPrinterKey, 0, kGonePrinter);
                break;
        }
        int created = 7;
        m_szPath[0] = L'\0';
        EXPECT_EQ(FindOrCreatePrinterRecordAfter(walk, kLivePrinter, L"FILE:", L"1234", 0, m_szPath, 260, &created), 0);
        EXPECT_EQ(m_szPath, c.path);
        EXPECT_EQ(created, c.created);
        EXPECT_EQ(ReadText(c.path, L"Name"), kLivePrinter);
        if (c.created == 1) {
            EXPECT_EQ(ReadDword(c.path, L"TrayIconEnable"), 1u);
        }
    }
}

TEST_F(PrinterRecords, ASecondStartTakesTheRecordOnlyOnceTheFirstHasFinishedIt)
{
    // The first start holds the records' lock and has written the record's "Name" (which creation writes first)
    // when the second walks the records; the first then completes the record, or removes it again because the
    // driver's files could not tell now. The second decides only under the lock, so after the first is done.
    const std::wstring record = RecordPath(kRecordsByPrinterKey, 0);
    const SetupDataOperation operation;
    LetSetupDataSettle();
    for (const bool completed : {true, false}) {
        Reset();
        const UniqueKernelHandle nameWritten(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        const UniqueKernelHandle walked(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(nameWritten && walked);
        std::thread firstStart([&] {
            const NamedLock lock(kRecordsLock, INFINITE);
            MakeRecord(kRecordsByPrinterKey, 0, kLivePrinter);
            SetEvent(nameWritten.get());
            WaitForSingleObject(walked.get(), INFINITE);
            if (completed) {
                for (const wchar_t* value : {L"Setting", L"TrayIconEnable"}) {
                    const DWORD data = value[0] == L'S' ? 0 : 1;
                    RegSetKeyValueW(HKEY_CURRENT_USER, record.c_str(), value, REG_DWORD, &data, sizeof data);
                }
            } else {
                DeleteRegTree(record.c_str());
            }
        });
        WaitForSingleObject(nameWritten.get(), INFINITE);
        const RecordWalk walk = WalkPrinterRecords(kLivePrinter, 0);
        EXPECT_EQ(walk.candidate, record);
        SetEvent(walked.get());
        int created = 7;
        m_szPath[0] = L'\0';
        const int result =
            FindOrCreatePrinterRecordAfter(walk, kLivePrinter, L"FILE:", L"1234", 0, m_szPath, 260, &created);
        // Read before the first start's thread is joined: the lock alone ordered the two.
        const DWORD enabled = ReadDword(record, L"TrayIconEnable");
        firstStart.join();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(m_szPath, record);
        EXPECT_EQ(enabled, 1u);
        EXPECT_EQ(created, completed ? 7 : 1);  // found whole, or made anew by the second start
        EXPECT_FALSE(KeyExists(RecordPath(kRecordsByPrinterKey, 1)));
    }
}

TEST_F(PrinterRecords, OfTwoRecordsOfThePrinterTheStartTakesTheFirstAsEveryOtherUserOfThemDoes)
{
    // The walk without the lock skips a record when one before it goes meanwhile: it reads the gone printer's
    // P0, a purge removes P0, and its next index is P2, past the printer's first record P1. Switching the icon
    // off and removing the record both go to the first, so the start must read that one too.
    // Another start may also make a record for its own printer in the freed P0, so that the number of records
    // is as it was before the walk: only the records' last change tells then.
    for (const bool anotherMade : {false, true}) {
        Reset();
        MakeRecord(kRecordsByPrinterKey, 0, kGonePrinter);
        MakeRecord(kRecordsByPrinterKey, 1, kLivePrinter);
        MakeRecord(kRecordsByPrinterKey, 2, kLivePrinter);
        // The walk as it ended: begun before the purge, it found P2.
        RecordWalk walk = WalkPrinterRecords(kLivePrinter, 0);
        const std::wstring skippedTo = RecordPath(kRecordsByPrinterKey, 2);
        ASSERT_TRUE(CopyBounded(walk.candidate, skippedTo.c_str()));
        ASSERT_EQ(RemovePrinterRecord(RecordPath(kRecordsByPrinterKey, 0).c_str()), 0);
        if (anotherMade) MakeRecord(kRecordsByPrinterKey, 0, L"Other");
        wchar_t first[260] = {};
        ASSERT_EQ(FindPrinterRecord(kLivePrinter, 0, first, 260), 0);
        EXPECT_EQ(std::wstring(first), RecordPath(kRecordsByPrinterKey, 1));
        int created = 7;
        m_szPath[0] = L'\0';
        EXPECT_EQ(FindOrCreatePrinterRecordAfter(walk, kLivePrinter, L"FILE:", L"1234", 0, m_szPath, 260, &created), 0);
        EXPECT_EQ(std::wstring(m_szPath), std::wstring(first)) << "another made: " << anotherMade;
        EXPECT_EQ(created, 7);
    }
}
