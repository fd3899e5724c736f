// Answers from the cached parse of the setup data are the answers of a fresh read at every moment: the file
// unchanged, changed, rewritten with the same size and time stamp, replaced and deleted.
#include <gtest/gtest.h>

#include <string>

#include "base/unique_handle.h"
#include "setupdata/setup_data_cache.h"
#include "setupdata/setup_data_view.h"
#include "support/files.h"
#include "support/printers.h"

using namespace testenv;

TEST(SetupDataCacheRules, StableOnlyWhenWrittenAtLeastTheResolutionBeforeTheRead)
{
    constexpr std::uint64_t t = 133000000000000000ull;
    constexpr std::uint64_t hour = 3600ull * 10000000ull;
    struct Case {
        std::uint64_t lastChange;
        std::uint64_t firstSeen;
        std::uint64_t readTime;
        bool stable;
    };
    const Case cases[] = {
        {t, t, t, false},
        {t, t, t + kTimestampResolution - 1, false},
        {t, t, t + kTimestampResolution, true},
        {t - 600ull * 10000000ull, t, t, true},
        // Dated ahead of the clock: it settles once it has been seen unchanged for the resolution.
        {t + hour, t, t, false},
        {t + hour, t, t + kTimestampResolution - 1, false},
        {t + hour, t, t + kTimestampResolution, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsStableAfterRead(c.lastChange, c.firstSeen, c.readTime), c.stable)
            << c.lastChange << " " << c.readTime;
    EXPECT_EQ(SettlesAt(t + hour, t), t + kTimestampResolution);
    EXPECT_EQ(SettlesAt(t, t + hour), t + kTimestampResolution);

    const FileIdentity a{L"C:\\Drv\\X.INF", 10, t, t + 5, 7, 42};
    EXPECT_TRUE(SameFile(a, {L"c:\\drv\\x.inf", 10, t, t + 5, 7, 42}));
    EXPECT_FALSE(SameFile(a, {L"C:\\Drv\\X.INF", 11, t, t + 5, 7, 42}));
    EXPECT_FALSE(SameFile(a, {L"C:\\Drv\\X.INF", 10, t + 1, t + 5, 7, 42}));
    EXPECT_FALSE(SameFile(a, {L"C:\\Drv\\Y.INF", 10, t, t + 5, 7, 42}));
    // What a writer cannot set back: rewritten in place, replaced by another file, on another volume.
    EXPECT_FALSE(SameFile(a, {L"C:\\Drv\\X.INF", 10, t, t + 6, 7, 42}));
    EXPECT_FALSE(SameFile(a, {L"C:\\Drv\\X.INF", 10, t, t + 5, 7, 43}));
    EXPECT_FALSE(SameFile(a, {L"C:\\Drv\\X.INF", 10, t, t + 5, 8, 42}));
    // Stability counts from the latest change, whichever time shows it.
    EXPECT_EQ(LastChange(a), t + 5);
    EXPECT_EQ(LastChange({L"X", 1, t, 0, 0, 0}), t);
}

namespace {

constexpr const wchar_t* kDriver = L"QS Cache Driver";
constexpr const wchar_t* kPrinter = L"Bench Cache";
const std::wstring kKey = L"Software\\KOLBA\\ORVA\\Driver\\QS Cache Driver";

std::string SetupWith(const std::string& value)
{
    return "[Install]\r\nREGPATH=1,\"HKEY_LOCAL_MACHINE\\Software\\KOLBA\\ORVA\\Driver\\QS Cache Driver\"\r\n"
           "REGENTER=1,\"ModelID\",\"1234\"\r\nREGENTER=1,\"Probe\",\"" +
           value + "\"\r\n";
}

class SetupDataCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InstallTestDriver({kDriver, L"QSCACHE", L"1234", L"", ""}));
        ASSERT_TRUE(AddTestPrinter(kPrinter, L"USB018", kDriver));
        m_file = DriverDirectory() + L"\\QSCACHE.INF";
        ClearSetupDataCache();
    }
    void TearDown() override
    {
        DeleteTestPrinter(kPrinter);
        ClearSetupDataCache();
    }

    // Writes the file and gives it the last-write time (FILETIME units), as a writer with a coarse clock would.
    bool Write(const std::string& bytes, std::uint64_t lastWrite)
    {
        if (!WriteBytes(m_file, bytes)) return false;
        UniqueKernelHandle file(
            CreateFileW(m_file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        FILETIME time = {static_cast<DWORD>(lastWrite & 0xFFFFFFFFu), static_cast<DWORD>(lastWrite >> 32)};
        return file && SetFileTime(file.get(), nullptr, nullptr, &time);
    }
    // Lets the file's last change fall behind the time stamps' resolution, so its identity can be trusted.
    static void LetSettle() { Sleep(static_cast<DWORD>(kTimestampResolution / 10000) + 200); }
    static std::uint64_t Now()
    {
        FILETIME now = {};
        GetSystemTimeAsFileTime(&now);
        return static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
    }
    // The cached answer, checked against a fresh read of the file.
    std::wstring Probe()
    {
        const std::wstring cached = SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe");
        SetupDataView fresh;
        const std::wstring uncached = fresh.LoadByPrinter(kPrinter) ? fresh.Lookup(kKey.c_str(), L"Probe") : L"";
        EXPECT_EQ(cached, uncached);
        return cached;
    }

    std::wstring m_file;
};

}  // namespace

TEST_F(SetupDataCache, UnchangedFileIsReadOnceAndEveryChangeIsSeen)
{
    const std::uint64_t minuteAgo = Now() - 600000000ull;
    ASSERT_TRUE(Write(SetupWith("one"), minuteAgo));
    EXPECT_EQ(Probe(), L"one");
    // Just changed (setting the time is a change too): not yet trusted by its identity.
    LetSettle();
    EXPECT_EQ(Probe(), L"one");
    const unsigned reads = SetupDataFileReads();
    EXPECT_EQ(reads, 2u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"one");
    EXPECT_EQ(SetupDataView::GetValueByDriver(kDriver, kKey.c_str(), L"ModelID"), L"1234");
    EXPECT_EQ(SetupDataFileReads(), reads);  // no read for an unchanged file, by printer or by driver

    ASSERT_TRUE(Write(SetupWith("three"), minuteAgo));  // another size, the old time
    EXPECT_EQ(Probe(), L"three");
    ASSERT_TRUE(Write(SetupWith("four!"), Now()));  // same size, a new time
    EXPECT_EQ(Probe(), L"four!");

    // Written just now and rewritten with the same size and the same time stamp, as a coarse clock allows:
    // the first read cannot trust the identity yet.
    const std::uint64_t now = Now();
    ASSERT_TRUE(Write(SetupWith("fives"), now));
    EXPECT_EQ(Probe(), L"fives");
    ASSERT_TRUE(Write(SetupWith("sixes"), now));
    EXPECT_EQ(Probe(), L"sixes");

    ASSERT_TRUE(DeleteFileW(m_file.c_str()));
    EXPECT_EQ(Probe(), L"");
    ASSERT_TRUE(Write(SetupWith("back"), minuteAgo));  // replaced by a new file
    EXPECT_EQ(Probe(), L"back");

    // A driver update rewrites the file with the same size and restores its old time stamp, long after the
    // parse was trusted: the change time still tells.
    LetSettle();
    EXPECT_EQ(Probe(), L"back");
    const unsigned settled = SetupDataFileReads();
    EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"back");
    EXPECT_EQ(SetupDataFileReads(), settled);
    ASSERT_TRUE(Write(SetupWith("bark"), minuteAgo));
    EXPECT_EQ(Probe(), L"bark");
}

TEST_F(SetupDataCache, WithinOneOperationTheSpoolerIsAskedOnce)
{
    ASSERT_TRUE(Write(SetupWith("one"), Now() - 600000000ull));
    {
        const SetupDataOperation operation;
        EXPECT_EQ(Probe(), L"one");
        // The printer goes away within the operation: its driver's file is still where the spooler said.
        DeleteTestPrinter(kPrinter);
        EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"one");
    }
    EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"");  // asked again
}

TEST_F(SetupDataCache, AFailedLookupIsAskedAgainAndSaysWhyItIsEmpty)
{
    ASSERT_TRUE(Write(SetupWith("one"), Now() - 600000000ull));
    const SetupDataOperation operation;
    DeleteTestPrinter(kPrinter);
    {
        const SetupDataFaultRecord faults;
        EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"");
        EXPECT_EQ(faults.PassingError(), static_cast<DWORD>(ERROR_SUCCESS));  // no such printer: definite
    }
    // Within the same operation the failure was not remembered: the printer is back, and so is the answer.
    ASSERT_TRUE(AddTestPrinter(kPrinter, L"USB018", kDriver));
    EXPECT_EQ(Probe(), L"one");

    // Held open without sharing by another writer: empty for now, and passing.
    ClearSetupDataCache();
    {
        UniqueKernelHandle held(CreateFileW(m_file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        const SetupDataFaultRecord outer;
        {
            const SetupDataFaultRecord faults;
            EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"");
            EXPECT_EQ(faults.PassingError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }
        EXPECT_EQ(outer.PassingError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    const SetupDataFaultRecord faults;
    EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"one");
    EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Missing"), L"");
    EXPECT_EQ(faults.PassingError(), static_cast<DWORD>(ERROR_SUCCESS));  // read, and not there: definite
}

TEST_F(SetupDataCache, OneOperationAnswersFromOneParseAndTheNextSeesTheChange)
{
    const std::uint64_t minuteAgo = Now() - 600000000ull;
    ASSERT_TRUE(Write(SetupWith("one"), minuteAgo));
    LetSettle();
    {
        const SetupDataOperation operation;
        EXPECT_EQ(Probe(), L"one");
        // Rewritten by a driver update in the middle of the operation: the operation stays with what it read.
        ASSERT_TRUE(Write(SetupWith("two"), minuteAgo));
        EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"one");
        // The driver's questions read the same file: the operation answers them from the same parse.
        EXPECT_EQ(SetupDataView::GetValueByDriver(kDriver, kKey.c_str(), L"Probe"), L"one");
        {
            // A message dispatched by a modal loop inside the operation is an operation of its own.
            const SetupDataOperation inner;
            EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"two");
        }
        EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"one");
    }
    const SetupDataOperation next;
    EXPECT_EQ(Probe(), L"two");
    // Just written: a parse of it is not kept for the operation, so the rest of a rewrite is seen.
    ASSERT_TRUE(Write(SetupWith("three"), minuteAgo));
    EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"three");
    ASSERT_TRUE(Write(SetupWith("four"), minuteAgo));
    EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"four");
}

TEST_F(SetupDataCache, DataAWriterMayStillBeWritingIsNotedAndWaitedFor)
{
    const std::string full = SetupWith("one");
    struct Case {
        const char* what;
        std::string bytes;
        bool settle;     // left long enough to be trusted before the question
        bool unsettled;  // the record says the answer proves nothing
        const wchar_t* probe;
    };
    const Case cases[] = {
        {"empty, just written", "", false, true, L""},
        {"empty for long", "", true, true, L""},  // never an answer about the driver
        {"cut, just written", full.substr(0, full.find("REGENTER=1,\"Probe")), false, true, L""},
        {"whole, just written", full, false, true, L"one"},
        {"cut, settled", full.substr(0, full.find("REGENTER=1,\"Probe")), true, false, L""},
        {"whole, settled", full, true, false, L"one"},
    };
    for (const auto& c : cases) {
        ClearSetupDataCache();
        ASSERT_TRUE(Write(c.bytes, Now())) << c.what;
        if (c.settle) LetSettle();
        const SetupDataOperation operation;
        SetupDataFaultRecord faults;
        EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), c.probe) << c.what;
        EXPECT_EQ(faults.Unsettled(), c.unsettled) << c.what;
        EXPECT_EQ(faults.PassingError(), static_cast<DWORD>(ERROR_SUCCESS)) << c.what;
    }

    // The rest of the rewrite arrives while the caller waits: asked again, the answer is there and settled.
    ASSERT_TRUE(Write(full.substr(0, full.find("REGENTER=1,\"Probe")), Now()));
    {
        const SetupDataOperation operation;
        SetupDataFaultRecord faults;
        EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"");
        ASSERT_TRUE(faults.Unsettled());
        ASSERT_TRUE(Write(full, Now() - 600000000ull));
        const std::uint64_t settledAt = faults.SettledAt();
        ASSERT_TRUE(WaitForSetupDataToSettle(faults));
        EXPECT_GE(Now(), settledAt);  // until what it saw can have settled
        EXPECT_FALSE(faults.Unsettled());
        EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"one");
    }

    // The operation's waits are bounded: a writer that never finishes gets a few seconds in all. Outside an
    // operation nothing waits.
    ASSERT_TRUE(WriteBytes(m_file, ""));
    SetupDataFaultRecord faults;
    EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"");
    EXPECT_TRUE(faults.Unsettled());
    EXPECT_FALSE(WaitForSetupDataToSettle(faults));
    const SetupDataOperation operation;
    const ULONGLONG before = GetTickCount64();
    unsigned rounds = 0;
    for (;;) {
        EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"");
        ASSERT_TRUE(faults.Unsettled());
        if (!WaitForSetupDataToSettle(faults)) break;
        ASSERT_LT(++rounds, kSettleWaitBoundMs / kSettleMinPauseMs);
    }
    EXPECT_GE(GetTickCount64() - before, kSettleWaitBoundMs - kSettleMinPauseMs);
}

namespace {

// A driver update that rewrites the file (same size, other content) at one moment of the program's read.
int g_rewriteAtStage = 0;
std::wstring g_rewritePath;

void RewriteAtStage(int stage)
{
    if (stage != g_rewriteAtStage) return;
    // Cut to nothing and written anew in place, sharing the file as the program's reader does.
    UniqueKernelHandle file(CreateFileW(g_rewritePath.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        TRUNCATE_EXISTING, 0, nullptr));
    const std::string bytes = SetupWith("two");
    DWORD written = 0;
    if (file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size())
        g_rewriteAtStage = 0;
}

}  // namespace

TEST_F(SetupDataCache, AFileRewrittenWhileItIsReadIsNeverTakenAsSettled)
{
    const std::uint64_t minuteAgo = Now() - 600000000ull;
    g_rewritePath = m_file;
    // After its identity was looked at, and after the reading handle took it.
    for (const int stage : {1, 2}) {
        ClearSetupDataCache();
        ASSERT_TRUE(Write(SetupWith("one"), minuteAgo));
        LetSettle();
        const SetupDataOperation operation;
        SetupDataFaultRecord faults;
        g_rewriteAtStage = stage;
        SetSetupDataReadHookForTests(RewriteAtStage);
        const std::wstring first = SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe");
        SetSetupDataReadHookForTests(nullptr);
        EXPECT_EQ(g_rewriteAtStage, 0) << stage;
        EXPECT_NE(first, L"one") << stage;
        EXPECT_TRUE(faults.Unsettled()) << stage;
        // Nothing of that read was kept for the operation: the update's last version is what it answers next.
        ASSERT_TRUE(Write(SetupWith("six"), minuteAgo));
        EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"six") << stage;
    }
}

TEST_F(SetupDataCache, FilesDatedAheadOrMissingForAMomentSettleAndAreFoundAgain)
{
    // Dated an hour ahead of the clock (a copied time stamp, a clock set back): trusted once it has stayed
    // unchanged for the resolution after it was first seen.
    ASSERT_TRUE(Write(SetupWith("one"), Now() + 36000000000ull));
    {
        const SetupDataOperation operation;
        SetupDataFaultRecord faults;
        EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"one");
        ASSERT_TRUE(faults.Unsettled());
        ASSERT_TRUE(WaitForSetupDataToSettle(faults));
        EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"one");
        EXPECT_FALSE(faults.Unsettled());
    }

    // Deleted by a driver update that writes it anew: what the spooler named is not there for a moment. That
    // proves nothing absent, and once the update has written it, it is found again within the same operation.
    ASSERT_TRUE(Write(SetupWith("one"), Now() - 600000000ull));
    const SetupDataOperation operation;
    SetupDataFaultRecord faults;
    EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"one");  // just written: not kept
    ASSERT_TRUE(DeleteFileW(m_file.c_str()));
    faults.Clear();
    EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"");
    EXPECT_TRUE(faults.Unsettled());
    EXPECT_EQ(faults.PassingError(), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_TRUE(Write(SetupWith("two"), Now() - 600000000ull));
    ASSERT_TRUE(WaitForSetupDataToSettle(faults));
    EXPECT_EQ(SetupDataView::GetValueByPrinter(kPrinter, kKey.c_str(), L"Probe"), L"two");
}
