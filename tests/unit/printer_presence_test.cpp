// A printer counts as gone only when the spooler says that no such printer exists; a spooler that cannot
// answer (here: not loadable in the probe's process) keeps every trace of the printer.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/unique_handle.h"
#include "config/printer_presence.h"
#include "config/printer_records.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/printers.h"
#include "support/process.h"
#include "support/registry.h"

using namespace testenv;

TEST(PrinterPresence, OnlyNoSuchPrinterMeansGone)
{
    struct Case {
        DWORD error;
        PrinterPresence presence;
    };
    const Case cases[] = {
        {ERROR_INVALID_PRINTER_NAME, PrinterPresence::Gone},
        {RPC_S_SERVER_UNAVAILABLE, PrinterPresence::Unknown},  // spooler not running
        {RPC_S_CALL_FAILED, PrinterPresence::Unknown},         // spooler restarting
        {ERROR_ACCESS_DENIED, PrinterPresence::Unknown},
        {ERROR_NOT_ENOUGH_MEMORY, PrinterPresence::Unknown},
        {ERROR_INVALID_PARAMETER, PrinterPresence::Unknown},
        {ERROR_FILE_NOT_FOUND, PrinterPresence::Unknown},
        {ERROR_SUCCESS, PrinterPresence::Unknown},  // a failure without a reason proves nothing
    };
    for (const auto& c : cases) EXPECT_EQ(PresenceAfterOpenFailure(c.error), c.presence) << c.error;

    ASSERT_TRUE(AddTestPrinter(L"Bench Presence", L"USB016"));
    UniquePrinter printer;
    EXPECT_EQ(OpenPrinterChecked(L"Bench Presence", printer), PrinterPresence::Present);
    EXPECT_TRUE(printer);
    DWORD error = 0;
    EXPECT_EQ(OpenPrinterChecked(L"Bench No Such Printer", printer, &error), PrinterPresence::Gone);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    EXPECT_EQ(OpenPrinterChecked(L"", printer), PrinterPresence::Gone);  // known by its port only
    DeleteTestPrinter(L"Bench Presence");
}

TEST(PrinterPresence, OnlyASpoolerThatCannotBeReachedIsSilent)
{
    struct Case {
        DWORD error;
        bool silent;
    };
    const Case cases[] = {
        {RPC_S_SERVER_UNAVAILABLE, true},    {RPC_S_SERVER_TOO_BUSY, true}, {RPC_S_CALL_FAILED, true},
        {RPC_S_CALL_FAILED_DNE, true},       {EPT_S_NOT_REGISTERED, true},  {ERROR_SERVICE_NOT_ACTIVE, true},
        {ERROR_NOT_SUPPORTED, true},         {ERROR_ACCESS_DENIED, false},  // a refusal is an answer
        {ERROR_INVALID_PRINTER_NAME, false}, {ERROR_SUCCESS, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSpoolerSilentError(c.error), c.silent) << c.error;
    EXPECT_TRUE(SpoolerAnswers());
}

namespace {

constexpr const wchar_t* kPrinter = L"Bench Presence";
constexpr const wchar_t* kGonePrinter = L"Bench Presence Gone";

// Runs the probe; with spoolerDown the probe cannot load the local spooler, as while the spooler is not running.
DWORD RunProbe(const std::wstring& arguments, bool spoolerDown)
{
    std::optional<SpoolerDown> down;
    if (spoolerDown) down.emplace(L"presence_probe.exe");
    Process probe;
    const bool started = probe.Start(ToolPath(L"presence_probe.exe"), arguments);
    const RunResult result = started ? probe.Wait(30000) : RunResult{};
    if (!started) return 1000;
    return result.finished ? result.exitCode : 1001;
}

bool RecordOf(const wchar_t* printer)
{
    wchar_t path[260];
    return FindPrinterRecord(printer, 0, path, 260) == 0;
}

class SpoolerUnavailable : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteRegTree(kRecordsByPrinterKey);
        ASSERT_TRUE(AddTestPrinter(kPrinter, L"USB016"));
        DeleteTestPrinter(kGonePrinter);
        wchar_t path[260];
        ASSERT_EQ(CreatePrinterRecord(kPrinter, 0, path, 260), 0);
        ASSERT_EQ(CreatePrinterRecord(kGonePrinter, 0, path, 260), 0);
        m_paramFile = WriteParamFile(L"Q_Spresence.tmp", L"/P \"Bench Presence\"");
        ASSERT_TRUE(SetRunValue(kPrinter, L"\"" + ProgramPath() + L"\" /FU \"" + m_paramFile + L"\" /EF \"HKCU\""));
    }
    void TearDown() override
    {
        DeleteTestPrinter(kPrinter);
        DeleteRunValue(kPrinter);
        DeleteFileW(m_paramFile.c_str());
        DeleteRegTree(kRecordsByPrinterKey);
    }
    std::wstring m_paramFile;
};

}  // namespace

TEST_F(SpoolerUnavailable, NothingIsRemovedAndTheChecksAskAgain)
{
    EXPECT_EQ(RunProbe(L"monitoring \"Bench Presence\"", true), 9u);  // cannot tell: -1
    EXPECT_EQ(RunProbe(L"watch \"Bench Presence\"", true), 1u);       // kept as present
    RunProbe(L"purge", true);
    EXPECT_TRUE(RunValueExists(kPrinter));
    EXPECT_TRUE(FileExistsAt(m_paramFile));
    EXPECT_TRUE(RecordOf(kPrinter));
    EXPECT_TRUE(RecordOf(kGonePrinter));  // not even a record of a printer that is really gone

    // Once the spooler answers, only what is really gone goes.
    EXPECT_EQ(RunProbe(L"monitoring \"Bench Presence\"", false), 10u);
    RunProbe(L"purge", false);
    EXPECT_TRUE(RecordOf(kPrinter));
    EXPECT_FALSE(RecordOf(kGonePrinter));
    DeleteTestPrinter(kPrinter);
    EXPECT_EQ(RunProbe(L"monitoring \"Bench Presence\"", false), 11u);
    EXPECT_EQ(RunProbe(L"watch \"Bench Presence\"", false), 0u);
    EXPECT_FALSE(RunValueExists(kPrinter));
    EXPECT_FALSE(FileExistsAt(m_paramFile));
    EXPECT_FALSE(RecordOf(kPrinter));
}
