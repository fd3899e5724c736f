// The log switch and the written lines, with the real registry and a log file in the temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/diagnostic_log.h"
#include "base/log_format.h"
#include "base/log_lock_watch.h"
#include "base/unique_handle.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/process.h"

namespace {

const std::wstring kLogFile = testenv::TempFolder() + L"qs_log_test.log";

void SetSwitch(DWORD type, const void* data, DWORD size)
{
    UniqueRegKey key;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\KOLBA\\ORVA", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                    nullptr);
    if (data == nullptr)
        RegDeleteValueW(key.get(), L"Q_SIC");
    else
        RegSetValueExW(key.get(), L"Q_SIC", 0, type, static_cast<const BYTE*>(data), size);
}

std::string ReadFile(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DiagnosticLog : public ::testing::Test {
protected:
    void SetUp() override { DeleteFileW(kLogFile.c_str()); }
    void TearDown() override
    {
        CloseLog();
        InitLog(nullptr, L"Q_SIC");  // leaves the log off for whatever runs next in this process
        DeleteFileW(kLogFile.c_str());
    }
};

}  // namespace

TEST_F(DiagnosticLog, SwitchValueDecides)
{
    const DWORD zero = 0, seven = 7;
    struct Case {
        const char* what;
        DWORD type;
        const void* data;
        DWORD size;
        int expected;
    };
    const Case cases[] = {
        {"absent", REG_DWORD, nullptr, 0, 0},
        {"number 0", REG_DWORD, &zero, 4, 0},
        {"number 7", REG_DWORD, &seven, 4, 1},
        {"text \"0\" (4 bytes, not all zero)", REG_SZ, L"0", 4, 1},
        {"text \"00\" (longer than 4 bytes)", REG_SZ, L"00", 6, 0},
        {"one byte 1", REG_BINARY, "\x01", 1, 1},
    };
    for (const auto& c : cases) {
        SetSwitch(c.type, c.data, c.size);
        EXPECT_EQ(InitLog(kLogFile.c_str(), L"Q_SIC"), c.expected) << c.what;
        EXPECT_EQ(WriteLog(L"line"), c.expected) << c.what;
    }
    SetSwitch(REG_DWORD, nullptr, 0);
}

TEST_F(DiagnosticLog, LogOffTouchesNoFile)
{
    SetSwitch(REG_DWORD, nullptr, 0);
    EXPECT_EQ(InitLog(kLogFile.c_str(), L"Q_SIC"), 0);
    EXPECT_EQ(WriteLogStr(L"name", L"text"), 0);
    EXPECT_EQ(WriteLogNum(L"name", 1), 0);
    EXPECT_FALSE(testenv::FileExistsAt(kLogFile));
}

TEST_F(DiagnosticLog, WritesCrLfLinesAndRejectsNullArguments)
{
    const DWORD one = 1;
    SetSwitch(REG_DWORD, &one, 4);
    ASSERT_EQ(InitLog(kLogFile.c_str(), L"Q_SIC"), 1);
    EXPECT_EQ(WriteLogStr(L"PrinterName", L"Dru\u00e7ker \u05d0"), 1);
    EXPECT_EQ(WriteLogNum(L"result", -5), 1);
    EXPECT_EQ(WriteLog(nullptr), 0);
    EXPECT_EQ(WriteLogStr(nullptr, L"x"), 0);
    EXPECT_EQ(WriteLogStr(L"x", nullptr), 0);
    EXPECT_EQ(WriteLogNum(nullptr, 1), 0);
    const std::string content = ReadFile(kLogFile);
    EXPECT_NE(content.find("; PrinterName : Dru\xe7ker ?\r\n"), std::string::npos) << content;
    EXPECT_NE(content.find("; result : -5\r\n"), std::string::npos) << content;
    EXPECT_EQ(WriteLogStr(L"lines", L"a\nb"), 1);  // a line feed inside a text is written as a line end too
    EXPECT_NE(content.find("; result : -5\r\n"), std::string::npos) << content;
    const std::string after = ReadFile(kLogFile);
    EXPECT_NE(after.find("; lines : a\r\nb\r\n"), std::string::npos) << after;
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 4);
    EXPECT_EQ(std::count(after.begin(), after.end(), '\r'), 4);
    SetSwitch(REG_DWORD, nullptr, 0);
}

TEST_F(DiagnosticLog, MissingFolderOrOverlongPath)
{
    const DWORD one = 1;
    SetSwitch(REG_DWORD, &one, 4);
    const std::wstring missing = testenv::TempFolder() + L"no such folder\\Q_S40IC.LOG";
    EXPECT_EQ(InitLog(missing.c_str(), L"Q_SIC"), 1);  // on, but every line is lost
    EXPECT_EQ(WriteLog(L"lost"), 0);
    const std::wstring overlong = L"C:\\" + std::wstring(257, L'a');  // 260 characters: does not fit
    EXPECT_EQ(InitLog(overlong.c_str(), L"Q_SIC"), 0);
    EXPECT_EQ(InitLog(L"", L"Q_SIC"), 0);
    SetSwitch(REG_DWORD, nullptr, 0);
}

TEST_F(DiagnosticLog, ConcurrentWritersKeepLinesWhole)
{
    const DWORD one = 1;
    SetSwitch(REG_DWORD, &one, 4);
    ASSERT_EQ(InitLog(kLogFile.c_str(), L"Q_SIC"), 1);
    const std::wstring longText(200, L'x');
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) WriteLogStr(L"w", longText.c_str());
        });
    for (auto& w : writers) w.join();
    const std::string content = ReadFile(kLogFile);
    const std::string expectedTail = "w : " + std::string(200, 'x');
    std::size_t lines = 0, start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = content.substr(start, end - start);
        EXPECT_EQ(line.substr(line.size() - expectedTail.size()), expectedTail);
        ++lines;
        start = end + 2;
    }
    EXPECT_EQ(lines, 200u);
    SetSwitch(REG_DWORD, nullptr, 0);
}

namespace {

// log_writer processes that each write `lines` numbered lines ("seq : N") to the test's log file, all at once.
class LogWriters {
public:
    LogWriters(int processes, int lines) : m_start(CreateEventW(nullptr, TRUE, FALSE, L"QS_LogWritersStart"))
    {
        for (int p = 0; p < processes && m_start; ++p) {
            m_writers.push_back(std::make_unique<testenv::Process>());
            m_started +=
                m_writers.back()->Start(testenv::ToolPath(L"log_writer.exe"),
                                        L"\"" + kLogFile + L"\" " + std::to_wstring(lines) + L" QS_LogWritersStart")
                    ? 1
                    : 0;
        }
        Sleep(500);  // every writer waits at the event
        SetEvent(m_start.get());
    }
    bool Started() const { return m_start && m_started == static_cast<int>(m_writers.size()); }
    // Every writer ended and wrote every line it was given.
    bool Succeeded() const
    {
        bool ok = true;
        for (const auto& writer : m_writers) {
            // A fixed amount of work (up to 16,000 locked appends): slower machines get longer.
            const testenv::RunResult result = writer->Wait(120000 * testenv::Slowdown());
            ok = ok && result.finished && result.exitCode == 0;
        }
        return ok;
    }

private:
    UniqueKernelHandle m_start;
    std::vector<std::unique_ptr<testenv::Process>> m_writers;
    int m_started = 0;
};

// What the writers left in the file: lines whole (the prefix, "seq : N", CR LF) and each process's numbers
// exactly once, in order; and the longest time between the stamps of two lines one after the other.
struct WrittenLog {
    std::size_t lines = 0;
    std::size_t broken = 0;
    std::size_t processes = 0;
    unsigned longestGapMs = 0;
};

WrittenLog ReadWrittenLog()
{
    WrittenLog log;
    const std::string content = ReadFile(kLogFile);
    std::map<unsigned, int> nextOf;
    unsigned previous = 0;
    std::size_t at = 0;
    while (at < content.size()) {
        std::size_t end = content.find("\r\n", at);
        if (end == std::string::npos) end = content.size();
        const std::string line = content.substr(at, end - at);
        unsigned pid = 0, minutes = 0, seconds = 0, millis = 0;
        int number = -1;
        char tail = 0;
        if (std::sscanf(line.c_str(), "%X;%u:%u.%u; seq : %d%c", &pid, &minutes, &seconds, &millis, &number, &tail) !=
            5) {
            ++log.broken;
        } else {
            if (number != nextOf[pid]) ++log.broken;  // one gap counts once
            nextOf[pid] = number + 1;
            const unsigned stamp = (minutes * 60 + seconds) * 1000 + millis;
            if (log.lines > 0 && stamp > previous) log.longestGapMs = std::max(log.longestGapMs, stamp - previous);
            previous = stamp;
        }
        ++log.lines;
        at = end + 2;
    }
    log.processes = nextOf.size();
    return log;
}

}  // namespace

TEST_F(DiagnosticLog, WritersInSeveralProcessesAtOnceLoseNoLine)
{
    constexpr int kProcesses = 8;
    constexpr int kLines = 2000;
    const DWORD one = 1;
    SetSwitch(REG_DWORD, &one, 4);
    {
        const LogWriters writers(kProcesses, kLines);
        ASSERT_TRUE(writers.Started());
        EXPECT_TRUE(writers.Succeeded());
    }
    const WrittenLog log = ReadWrittenLog();
    EXPECT_EQ(log.lines, static_cast<std::size_t>(kProcesses * kLines));
    EXPECT_EQ(log.broken, 0u);
    EXPECT_EQ(log.processes, static_cast<std::size_t>(kProcesses));
    SetSwitch(REG_DWORD, nullptr, 0);
}

namespace {

// Polls the test's log file until it holds that many lines; false at the deadline.
bool WaitForWrittenLines(std::size_t lines, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        const std::string content = ReadFile(kLogFile);
        std::size_t count = 0;
        for (std::size_t at = content.find("\r\n"); at != std::string::npos; at = content.find("\r\n", at + 2)) ++count;
        if (count >= lines) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(10);
    }
}

}  // namespace

TEST_F(DiagnosticLog, WritersKeepTheirLinesWholeAfterTheLockStalled)
{
    // This thread holds the file's lock as a stuck peer would: for good, or until the writers have written a
    // quarter of their lines beside it. Then the writers that went beside the lock meet one that gets it: another
    // of them, or this process, which has not waited for the lock and writes as many lines at once.
    struct Case {
        const char* what;
        bool release;
        bool writeHere;  // after the release
        int writers;
        int lines;  // each
    };
    const Case cases[] = {{"held for good", false, false, 2, 40},
                          {"given back while two write beside it", true, false, 2, 1000},
                          {"given back to a writer that did not wait, while two write beside it", true, true, 2, 2000}};
    const DWORD one = 1;
    SetSwitch(REG_DWORD, &one, 4);
    wchar_t lockName[kLogLockNameCapacity];
    FormatLogLockName(kLogFile.c_str(), lockName, kLogLockNameCapacity);
    const UniqueKernelHandle lock(CreateMutexW(nullptr, FALSE, lockName));
    ASSERT_TRUE(lock);
    for (const auto& c : cases) {
        DeleteFileW(kLogFile.c_str());
        ASSERT_EQ(WaitForSingleObject(lock.get(), 5000), WAIT_OBJECT_0) << c.what;
        {
            const LogWriters writers(c.writers, c.lines);
            ASSERT_TRUE(writers.Started()) << c.what;
            if (c.release) {
                // The writers' first waits run out (2 s each), then their lines go beside the lock.
                EXPECT_TRUE(
                    WaitForWrittenLines(static_cast<std::size_t>(c.writers * c.lines / 4), 60000 * testenv::Slowdown()))
                    << c.what;
                ReleaseMutex(lock.get());
            }
            if (c.writeHere) {
                ASSERT_EQ(InitLog(kLogFile.c_str(), L"Q_SIC"), 1) << c.what;
                for (int i = 0; i < c.lines; ++i) WriteLogNum(L"seq", i);
                InitLog(nullptr, L"Q_SIC");
            }
            EXPECT_TRUE(writers.Succeeded()) << c.what;
        }
        if (!c.release) ReleaseMutex(lock.get());
        const WrittenLog log = ReadWrittenLog();
        const int processes = c.writers + (c.writeHere ? 1 : 0);
        EXPECT_EQ(log.lines, static_cast<std::size_t>(processes * c.lines)) << c.what;
        EXPECT_EQ(log.broken, 0u) << c.what;
        EXPECT_EQ(log.processes, static_cast<std::size_t>(processes)) << c.what;
        EXPECT_LT(log.longestGapMs, 1000u) << c.what;  // the first wait is the only long one
    }
    SetSwitch(REG_DWORD, nullptr, 0);
}

namespace {

// A first line, then two more written while another thread holds what hold(held, done) takes: it signals held once it
// has it and keeps it until done. The log's lines must all be whole, and the stuck holder waited for once.
template <typename Hold>
void ExpectLinesBehindAStuckHolderWaitOnce(Hold hold)
{
    ASSERT_EQ(InitLog(kLogFile.c_str(), L"Q_SIC"), 1);
    ASSERT_EQ(WriteLogNum(L"seq", 0), 1);
    const UniqueKernelHandle held(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const UniqueKernelHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread holder([&] { hold(held.get(), done.get()); });
    WaitForSingleObject(held.get(), INFINITE);
    EXPECT_EQ(WriteLogNum(L"seq", 1), 1);
    EXPECT_EQ(WriteLogNum(L"seq", 2), 1);
    SetEvent(done.get());
    holder.join();
    const WrittenLog log = ReadWrittenLog();
    EXPECT_EQ(log.lines, 3u);
    EXPECT_EQ(log.broken, 0u);
    // The stuck holder is discovered by one wait; a second one for the same line would double it.
    EXPECT_LT(log.longestGapMs, 2 * kLogLockWaitMs);
}

}  // namespace

TEST_F(DiagnosticLog, AStuckHolderOfBothLocksIsWaitedForOnce)
{
    // A stuck writer holds both the file's lock and the lock beside it (no writer of this program does, but one
    // that a stuck lock left without its turn may meet such a pair): the next line waits for the stuck holder once.
    const DWORD one = 1;
    SetSwitch(REG_DWORD, &one, 4);
    wchar_t lockName[kLogLockNameCapacity];
    FormatLogLockName(kLogFile.c_str(), lockName, kLogLockNameCapacity);
    const std::wstring besideName = std::wstring(lockName) + L".stalled";
    ExpectLinesBehindAStuckHolderWaitOnce([&](HANDLE held, HANDLE done) {
        const UniqueKernelHandle file(CreateMutexW(nullptr, FALSE, lockName));
        const UniqueKernelHandle beside(CreateMutexW(nullptr, FALSE, besideName.c_str()));
        WaitForSingleObject(file.get(), INFINITE);
        WaitForSingleObject(beside.get(), INFINITE);
        SetEvent(held);
        WaitForSingleObject(done, INFINITE);
        ReleaseMutex(beside.get());
        ReleaseMutex(file.get());
    });
    SetSwitch(REG_DWORD, nullptr, 0);
}

namespace {

// The two numbers the writers of the test's log file share: the lock's turns and the tick a line last went beside.
struct SharedCounts {
    UniqueKernelHandle mapping;
    UniqueMapView view;
    LONG* turns = nullptr;
    LONG* besideSince = nullptr;
    explicit SharedCounts(const wchar_t* lockName)
    {
        const std::wstring name = std::wstring(lockName) + L".counts";
        mapping.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, name.c_str()));
        if (mapping) view.reset(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 8));
        if (view) {
            turns = static_cast<LONG*>(view.get());
            besideSince = turns + 1;
        }
    }
};

// Leaves the named mutex abandoned: a thread takes it and ends without giving it back.
void AbandonMutex(const std::wstring& name)
{
    std::thread([&] {
        const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        WaitForSingleObject(mutex, INFINITE);
        CloseHandle(mutex);
    }).join();
}

// Whether anyone took the named mutex since it was abandoned; gives it back either way.
bool TakenSinceAbandoned(const std::wstring& name)
{
    DWORD wait = WAIT_FAILED;
    std::thread([&] {
        const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        wait = WaitForSingleObject(mutex, 5000);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) ReleaseMutex(mutex);
        CloseHandle(mutex);
    }).join();
    return wait == WAIT_OBJECT_0;
}

}  // namespace

TEST_F(DiagnosticLog, AWriterWithTheLockSeesALineBesideItInTheSameTick)
{
    // A line beside the lock noted the tick, and a writer that gets the lock reads the same tick: it takes the lock
    // beside too (here left abandoned, so taking it shows), or the two write at once.
    const DWORD one = 1;
    SetSwitch(REG_DWORD, &one, 4);
    wchar_t lockName[kLogLockNameCapacity];
    FormatLogLockName(kLogFile.c_str(), lockName, kLogLockNameCapacity);
    const std::wstring besideName = std::wstring(lockName) + L".stalled";
    ASSERT_EQ(InitLog(kLogFile.c_str(), L"Q_SIC"), 1);
    const SharedCounts counts(lockName);
    ASSERT_NE(counts.besideSince, nullptr);
    // The writer reads the noted tick itself only now and then (a tick later, the line is seen anyway): many tries.
    int unseen = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        AbandonMutex(besideName);
        // A fresh, even tick: the beside line notes it as the writers do, made odd so that it is never 0.
        const DWORD before = GetTickCount();
        DWORD tick = before;
        while (tick == before || (tick & 1) != 0) tick = GetTickCount();
        InterlockedExchange(counts.besideSince, static_cast<LONG>(tick | 1));
        EXPECT_EQ(WriteLogNum(L"seq", attempt), 1);
        if (!TakenSinceAbandoned(besideName)) ++unseen;
    }
    EXPECT_EQ(unseen, 0) << "times the writer with the lock wrote without the lock beside";
    SetSwitch(REG_DWORD, nullptr, 0);
}

TEST_F(DiagnosticLog, ALockThatSticksWithItsNextHolderIsWaitedForOnce)
{
    // The lock changes hands while a line waits for it, and its next holder sticks: the line waits once.
    const DWORD one = 1;
    SetSwitch(REG_DWORD, &one, 4);
    wchar_t lockName[kLogLockNameCapacity];
    FormatLogLockName(kLogFile.c_str(), lockName, kLogLockNameCapacity);
    const SharedCounts counts(lockName);
    ASSERT_NE(counts.turns, nullptr);
    ExpectLinesBehindAStuckHolderWaitOnce([&](HANDLE held, HANDLE done) {
        const UniqueKernelHandle file(CreateMutexW(nullptr, FALSE, lockName));
        WaitForSingleObject(file.get(), INFINITE);
        SetEvent(held);
        // Halfway through the line's wait the lock goes to a writer that raises the turns and sticks: to the
        // waiting line the same as this thread raising them.
        Sleep(kLogLockWaitMs / 2);
        InterlockedIncrement(counts.turns);
        WaitForSingleObject(done, INFINITE);
        ReleaseMutex(file.get());
    });
    SetSwitch(REG_DWORD, nullptr, 0);
}
