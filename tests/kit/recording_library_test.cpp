/*
 * Loads the kit's recording libraries, calls their exports as the program would, and compares what
 * they append to the calls file with the expected lines. A CallsFile object has to exist before
 * the call, since it sets the environment variable that names the file; each line is the export's
 * name and its text arguments, separated by tabs. That variable belongs to the whole process and
 * the file name depends only on the process ID, so two CallsFile objects must not be alive at
 * once. The printer library tests also work on records under HKEY_CURRENT_USER.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "contracts/ink_order_export.h"
#include "contracts/printer_library_export.h"
#include "contracts/utility_export.h"
#include "kit_test_support.h"

namespace {

// A non-ASCII name shows that the calls file holds UTF-8.
constexpr const wchar_t* kPrinter = L"Kit Printer \u00e9";
// The bytes C3 A9 are the UTF-8 form of U+00E9, so this must be kept in step with kPrinter.
constexpr const char* kPrinterUtf8 = "Kit Printer \xc3\xa9";

// The utility's exports are called with writable 260-character buffers, as the program does.
void CallUtility(UtilityExport function)
{
    // The buffers are new for each call, so nothing an export writes into them can reach the next
    // one. The other three arguments are passed as empty strings, not as null.
    wchar_t printer[260];
    wchar_t arg2[260] = {};
    wchar_t arg3[260] = {};
    wchar_t arg4[260] = {};
    lstrcpynW(printer, kPrinter, ARRAYSIZE(printer));
    function(printer, arg2, arg3, arg4);
}

DWORD ReadNumber(const std::wstring& key, const wchar_t* name)
{
    // Starts at a value that no test expects, so a missing registry value is not mistaken for 0 or
    // 1.
    DWORD value = 0xFFFFFFFF;
    DWORD size = sizeof(value);
    RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

// A monitoring record as the program creates it, removed again afterwards with its target key when the
// test created that.
class ScopedRecord {
public:
    // The path is built from m_target, which works because m_target is declared before m_path and
    // is therefore initialized first.
    ScopedRecord(const wchar_t* target, const wchar_t* name)
        : m_target(target), m_path(m_target + L"\\P9000000000000000")
    {
        UniqueRegKey existing;
        // This has to be asked before the record is created: RegCreateKeyExW also creates missing
        // parent keys, and afterwards the target would always seem to have been there.
        m_createdTarget =
            RegOpenKeyExW(HKEY_CURRENT_USER, m_target.c_str(), 0, KEY_READ, existing.put()) != ERROR_SUCCESS;
        UniqueRegKey record;
        RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, record.put(),
                        nullptr);
        // The registry wants the size in bytes with the terminator: "KITPORT:" has 8 characters,
        // so (8 + 1) * 2 = 18 bytes.
        RegSetValueExW(record.get(), L"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                       static_cast<DWORD>((lstrlenW(name) + 1) * sizeof(wchar_t)));
    }
    ~ScopedRecord()
    {
        // The record goes first because RegDeleteKeyW does not delete a key that still has
        // subkeys.
        RegDeleteKeyW(HKEY_CURRENT_USER, m_path.c_str());
        if (m_createdTarget) RegDeleteKeyW(HKEY_CURRENT_USER, m_target.c_str());
    }
    ScopedRecord(const ScopedRecord&) = delete;
    ScopedRecord& operator=(const ScopedRecord&) = delete;
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_target;
    std::wstring m_path;
    bool m_createdTarget = false;
};

}  // namespace

TEST(KitUtilityLibrary, AllThirteenExportsExistAndOnlyTheFourRunnableOnesRecord)
{
    const struct {
        const char* name;
        bool runs;
    } exports[] = {
        {"UtPrintNozzleTestPatternW", true},
        {"UtCleanHeadW", true},
        {"UtAlignGapW", true},
        {"WndInkReplacementW", false},
        {"UtInkReplacementW", false},
        {"UtSetupW", false},
        {"UtAbsInkRepW", false},
        {"UtSetupfromOrvW", false},
        {"UtAlignCutterW", false},
        {"UtCleanCutterW", false},
        {"UtAutoCleanHeadW", true},
        {"UtSetupAutoCleanHeadW", false},
        {"WndMaintenanceTankReplacementW", false},
    };
    const CallsFile calls;
    const UniqueModule module = LoadKitLibrary(L"Q_SUTY.DLL");
    ASSERT_TRUE(module);
    std::vector<std::string> expected;
    for (const auto& e : exports) {
        const auto function = ProcAs<UtilityExport>(GetProcAddress(module.get(), e.name));
        ASSERT_NE(function, nullptr) << e.name;
        // Exports that must not record are called as well; a line from one of them would make the
        // final comparison fail.
        CallUtility(function);
        if (e.runs) expected.push_back(std::string(e.name) + "\t" + kPrinterUtf8);
    }
    // Comparing whole lists checks the order too and catches extra, missing or repeated lines.
    EXPECT_EQ(calls.Lines(), expected);
}

TEST(KitUtilityLibrary, HeldFunctionKeepsRunningUntilReleased)
{
    const CallsFile calls;
    const std::wstring eventName = L"QsKitHold" + std::to_wstring(GetCurrentProcessId());
    // A manual-reset event, not yet signalled: once set, it stays set. The library learns its name
    // through QS_KIT_HOLD, which must be in place before the call.
    const UniqueKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    ASSERT_TRUE(release);
    SetEnvironmentVariableW(L"QS_KIT_HOLD", eventName.c_str());
    const UniqueModule module = LoadKitLibrary(L"Q_SUTY.DLL");
    ASSERT_TRUE(module);
    const auto clean = ProcAs<UtilityExport>(GetProcAddress(module.get(), "UtCleanHeadW"));
    ASSERT_NE(clean, nullptr);

    std::atomic<bool> returned = false;
    // The held call blocks its thread, so it runs on a worker while the test watches. Until the
    // join only EXPECT checks may be used: an ASSERT would leave the test and destroy a joinable
    // std::thread, which ends the process.
    std::thread worker([&] {
        CallUtility(clean);
        returned = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The recorded line shows that the function has been entered. The deadline keeps the test from
    // waiting forever if none appears.
    while (calls.Lines().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(calls.Lines(), std::vector<std::string>{std::string("UtCleanHeadW\t") + kPrinterUtf8});
    // Gives a function that ignores the hold time to return and be noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(returned) << "the function returned while held";

    // Must come before the join, which would otherwise wait for a function that is still held.
    SetEvent(release.get());
    worker.join();
    EXPECT_TRUE(returned);
    // Later tests in this process would be held too if the variable stayed set.
    SetEnvironmentVariableW(L"QS_KIT_HOLD", nullptr);
}

TEST(KitInkOrderLibrary, RecordsTheClosedPrinter)
{
    const CallsFile calls;
    const UniqueModule module = LoadKitLibrary(L"Q_SINKORD.DLL");
    ASSERT_TRUE(module);
    const auto close = ProcAs<InkOrderCloseExport>(GetProcAddress(module.get(), "FY07VendraCloseExW"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close(kPrinter), 0);
    EXPECT_EQ(calls.Lines(), std::vector<std::string>{std::string("FY07VendraCloseExW\t") + kPrinterUtf8});
}

TEST(KitPrinterLibrary, WritesTrayDefaultsIntoTheMatchingRecord)
{
    // Each row places the record under one of two target keys and gives the line expected for the
    // call. An empty printer name still takes up its field, hence the two tabs in a row, and the
    // three trailing zeros do not appear in the line.
    const struct {
        const wchar_t* target;
        const wchar_t* recordName;
        const wchar_t* printer;
        const wchar_t* port;
        const char* line;
    } cases[] = {
        // Names match without regard to case, as the program's own lookup does.
        {L"Software\\KOLBA\\ORVA\\ORVData\\QVLTarget", L"KIT PRINTER \u00e9", kPrinter, L"KITPORT:",
         "PrSetRegDefaultValue\tKit Printer \xc3\xa9\tKit Driver\tKITPORT:\tKIT-M1"},
        // A printer known only by its port has its record in the port list.
        {L"Software\\KOLBA\\ORVA\\ORVData\\QVNTarget", L"KITPORT:", L"", L"KITPORT:",
         "PrSetRegDefaultValue\t\tKit Driver\tKITPORT:\tKIT-M1"},
    };
    const UniqueModule module = LoadKitLibrary(L"Q_SPRN.DLL");
    ASSERT_TRUE(module);
    const auto setDefaults = ProcAs<PrinterDefaultsExport>(GetProcAddress(module.get(), "PrSetRegDefaultValue"));
    ASSERT_NE(setDefaults, nullptr);
    for (const auto& c : cases) {
        // Created per row, so each comparison sees just one call. The module is already loaded
        // here, so the library has to find the calls file when called, not when loaded.
        const CallsFile calls;
        const ScopedRecord record(c.target, c.recordName);
        EXPECT_EQ(setDefaults(c.printer, L"Kit Driver", c.port, L"KIT-M1", 0, 0, 0), 0) << c.line;
        EXPECT_EQ(ReadNumber(record.Path(), L"TrayIconEnable"), 1u) << c.line;
        EXPECT_EQ(ReadNumber(record.Path(), L"TrayIconSelected"), 0u) << c.line;
        EXPECT_EQ(calls.Lines(), std::vector<std::string>{c.line});
    }
}

TEST(KitPrinterLibrary, FailsWithoutARecord)
{
    const UniqueModule module = LoadKitLibrary(L"Q_SPRN.DLL");
    ASSERT_TRUE(module);
    const auto setDefaults = ProcAs<PrinterDefaultsExport>(GetProcAddress(module.get(), "PrSetRegDefaultValue"));
    ASSERT_NE(setDefaults, nullptr);
    // The port is the one used in the test above, so this also relies on ScopedRecord having
    // removed its record.
    EXPECT_NE(setDefaults(L"Kit Printer Without Record", L"Kit Driver", L"KITPORT:", L"KIT-M1", 0, 0, 0), 0);
}
