// Benchmarks of the program against baselines measured in the same run: start-up to the icon in the
// notification area (alone, with a full instance map, and sixteen and sixty-four printers at once), one
// setup-data question, one log line, the popup, the instance map's walk, memory per instance and the idle cost
// of a running instance. Every figure is a median over alternating rounds; what counts is the ratio to its
// baseline, because absolute times on a shared machine vary from run to run.
//   qs_bench [--rounds N] [--storm-rounds N] [--idle-seconds S] [--printer NAME] [--program PATH]
//            [--section start-up|full-map|storm|logon-64|query|log-line|popup|map-walk|idle]
// The printer must be a printer of the sample kit's driver (scripts/bench installs one).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bare_tray_start.h"
#include "base/diagnostic_log.h"
#include "base/log_format.h"
#include "base/unique_handle.h"
#include "config/printer_records.h"
#include "frame/main_frame.h"
#include "instances/instance_map.h"
#include "instances/instance_table.h"
#include "kitctl/kitctl_command.h"
#include "report/map_records.h"
#include "setupdata/driver_file_locator.h"
#include "setupdata/setup_data_cache.h"
#include "setupdata/setup_data_view.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/popup_probe.h"
#include "support/printers.h"
#include "support/process.h"
#include "support/program_log.h"

using namespace testenv;

namespace {

constexpr COLORREF kGreenMark = RGB(0, 170, 0);  // the mark of icon 700
double g_freshQuestionUs = 0;                    // one question answered by a fresh read and parse, as before the cache

constexpr const wchar_t* kKitDriverKey = L"Software\\KOLBA\\ORVA\\Driver\\KOLBA Kit Driver";
// The title of the program's frame window; with its class, what a starting instance looks for.
constexpr const wchar_t* kFrameTitle = L"ORVA TrayIcon";
// The program's prescribed waits before its window: always, and more when another instance's window exists.
constexpr double kFixedWaitMs = 100;
constexpr double kOtherInstanceWaitMs = 1500;
constexpr double kPrescribedWaitMs = kFixedWaitMs + kOtherInstanceWaitMs;  // at a logon, with others up

struct Options {
    int rounds = 10;
    int stormRounds = 3;
    std::wstring section;  // one section alone (its name in wmain); empty: all
    int idleSeconds = 30;
    std::wstring printer = L"Bench Speed";
    std::wstring program = ProgramPath();
};

// A performance-counter value in milliseconds. Wine's counter is one clock for all processes, so a value
// another process read compares with this process's.
double CounterMs(LONGLONG counter)
{
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    return 1000.0 * static_cast<double>(counter) / static_cast<double>(frequency.QuadPart);
}

double NowMs()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return CounterMs(now.QuadPart);
}

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int MarkPixels(const RECT& area)
{
    return CountScreenPixels(area, kGreenMark, 12);
}

bool IconShown()
{
    return MarkPixels(NotificationArea()) >= 6;
}

// Polls the screen every millisecond until the answer is the one wanted; false when the time ran out.
template <typename Probe>
bool WaitForScreen(DWORD timeoutMs, Probe probe)
{
    const double deadline = NowMs() + timeoutMs;
    while (!probe()) {
        if (NowMs() > deadline) return false;
        Sleep(1);
    }
    return true;
}

bool WaitForIcon(bool shown, DWORD timeoutMs)
{
    return WaitForScreen(timeoutMs, [shown] { return IconShown() == shown; });
}

// A tray program of one of the kinds measured.
struct Subject {
    const char* name;
    std::wstring program;
    std::wstring arguments;
    const wchar_t* windowClass;
    bool log;
};

Subject BareTray()
{
    return {"bare tray program (baseline)", ToolPath(L"bare_tray.exe"), KitPath(L"Q_SBMP.DLL"), L"QsBareTray", false};
}

// The bare program that also opens the print server once: the spooler client's share on its own.
Subject BareTrayWithSpooler()
{
    return {"bare tray program with the spooler client", ToolPath(L"bare_tray.exe"),
            L"/spooler " + KitPath(L"Q_SBMP.DLL"), L"QsBareTray", false};
}

Subject TrayProgram(const Options& options, const std::wstring& printer, bool log)
{
    return {log ? "Q_S40IC.EXE, log on" : "Q_S40IC.EXE, log off", options.program, L"/P \"" + printer + L"\"",
            kTrayWindowClass, log};
}

HWND FindWindowOf(DWORD pid, const wchar_t* windowClass)
{
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, windowClass, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == pid) return window;
    }
    return nullptr;
}

// Asks the process to close through its window, as the user's Exit does: a closed instance gives back its icon
// and its record of the instance map.
void AskToClose(const Process& process, const Subject& subject)
{
    if (const HWND window = FindWindowOf(process.Id(), subject.windowClass)) PostMessageW(window, WM_CLOSE, 0, 0);
}

void Close(Process& process, const Subject& subject)
{
    AskToClose(process, subject);
    process.Wait(10000);
    WaitForIcon(false, 5000);
}

// The moment the bare program's wWinMain began, in milliseconds of this process's clock; negative when the
// program did not publish it.
double BareTrayStartMs(DWORD processId)
{
    const UniqueKernelHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, BareTrayStartName(processId).c_str()));
    if (!mapping) return -1;
    const UniqueMapView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, sizeof(LONGLONG)));
    if (!view) return -1;
    LONGLONG counter = 0;
    std::memcpy(&counter, view.get(), sizeof counter);
    return CounterMs(counter);
}

struct StartTimes {
    double total = -1;  // process creation to the icon on the screen; negative when it never showed
    double own = -1;    // the bare program's first instruction to its icon; negative for other programs
};

StartTimes StartToIcon(const Subject& subject)
{
    EnableLog(subject.log);
    WaitForIcon(false, 5000);
    Process process;
    StartTimes times;
    const double start = NowMs();
    if (!process.Start(subject.program, subject.arguments)) return times;
    const bool shown = WaitForIcon(true, 20000);
    const double shownAt = NowMs();
    if (shown) {
        times.total = shownAt - start;
        const double began = BareTrayStartMs(process.Id());
        if (began >= start && began <= shownAt) times.own = shownAt - began;  // only on one clock
    }
    Close(process, subject);
    return times;
}

struct Idle {
    double cpuMsPerMinute = 0;
    double peakWorkingSetKb = 0;
};

// Under Wine the system reports no CPU times of another process; the host's process table does. A Wine process's
// command line there begins with its program's Windows path (a build that links a file of the same name does not).
std::vector<std::wstring> HostProcessFolders(const std::wstring& program)
{
    std::string needle(program.begin(), program.end());
    for (char& c : needle) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::wstring> folders;
    WIN32_FIND_DATAW entry;
    UniqueFind find(FindFirstFileW(L"Z:\\proc\\*", &entry));
    if (!find) return folders;
    do {
        if (entry.cFileName[0] < L'0' || entry.cFileName[0] > L'9') continue;
        const std::wstring folder = std::wstring(L"Z:\\proc\\") + entry.cFileName;
        std::string commandLine = ReadBytes(folder + L"\\cmdline");
        if (!commandLine.empty() && commandLine.front() == '"') commandLine.erase(0, 1);
        for (char& c : commandLine) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (commandLine.compare(0, needle.size(), needle) == 0) folders.push_back(folder);
    } while (FindNextFileW(find.get(), &entry));
    return folders;
}

// The one process of the program (one such process runs at a time there).
std::wstring HostProcessFolder(const std::wstring& program)
{
    const std::vector<std::wstring> folders = HostProcessFolders(program);
    return folders.empty() ? std::wstring() : folders.front();
}

// User and system time of the host process in milliseconds (clock ticks of 10 ms); negative when unknown.
double HostCpuMs(const std::wstring& folder)
{
    const std::string stat = ReadBytes(folder + L"\\stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    unsigned long long user = 0, system = 0;
    // After the name: state and 10 more fields, then utime and stime.
    if (std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                    &system) != 2)
        return -1;
    return static_cast<double>(user + system) * 10.0;
}

Idle MeasureIdle(const Subject& subject, int seconds)
{
    EnableLog(subject.log);
    Idle idle;
    Process process;
    if (!process.Start(subject.program, subject.arguments) || !WaitForIcon(true, 20000)) return idle;
    Sleep(5000);  // the start's work after the icon (the popup's items) is over
    const std::wstring host = HostProcessFolder(subject.program);
    const double before = HostCpuMs(host);
    Sleep(static_cast<DWORD>(seconds) * 1000);
    const double after = HostCpuMs(host);
    if (before >= 0 && after >= 0) idle.cpuMsPerMinute = (after - before) * 60.0 / seconds;
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(process.Handle(), &counters, sizeof counters))
        idle.peakWorkingSetKb = static_cast<double>(counters.PeakWorkingSetSize) / 1024.0;
    Close(process, subject);
    return idle;
}

// Median microseconds of one call of the operation over the rounds.
double MedianMicroseconds(int rounds, const std::function<void()>& prepare, const std::function<void()>& operation)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        prepare();
        const double start = NowMs();
        operation();
        times.push_back((NowMs() - start) * 1000.0);
    }
    return Median(times);
}

void SetLastWrite(const std::wstring& path, std::uint64_t time)
{
    UniqueKernelHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    FILETIME stamp = {static_cast<DWORD>(time & 0xFFFFFFFFu), static_cast<DWORD>(time >> 32)};
    if (file) SetFileTime(file.get(), nullptr, nullptr, &stamp);
}

std::uint64_t SystemNow()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

// One row of a table; goal is the ratio the figure should keep to, "-" where it has none.
void Row(const char* what, double value, const char* unit, double baseline, const char* goal = "-")
{
    if (baseline > 0)
        std::printf("| %-62s | %10.1f %-5s | %7.2f | %-7s |\n", what, value, unit, value / baseline, goal);
    else  // a baseline below the measure's resolution has no ratio
        std::printf("| %-62s | %10.1f %-5s | %7s | %-7s |\n", what, value, unit, "-", goal);
}

// A ratio taken within each round and its median over the rounds; no ratio when no round gave one.
void RoundRatioRow(const char* what, const std::vector<double>& ratios, const char* goal)
{
    if (ratios.empty())
        std::printf("| %-62s | %16s | %7s | %-7s |\n", what, "no round", "-", goal);
    else
        std::printf("| %-62s | %16s | %7.2f | %-7s |\n", what, "rounds' median", Median(ratios), goal);
}

void Header(const char* title, const char* figure = "median")
{
    std::printf("\n%s\n| %-62s | %16s | %7s | %-7s |\n|%s|%s|%s|%s|\n", title, "measure", figure, "ratio", "goal",
                std::string(64, '-').c_str(), std::string(18, '-').c_str(), std::string(9, '-').c_str(),
                std::string(9, '-').c_str());
}

// Wine's process start sits on both sides of the totals and hides the program's own cost; the bare program
// tells when its wWinMain began, which gives its own time, and the program's difference to it is all its own.
void BenchStartUp(const Options& options)
{
    const Subject subjects[] = {
        BareTray(),
        TrayProgram(options, options.printer, false),
        TrayProgram(options, options.printer, true),
    };
    ResetLog();  // the log-on starts begin with an empty file
    std::vector<double> times[3];
    std::vector<double> bareOwn;
    for (int round = 0; round < options.rounds; ++round)
        for (int k = 0; k < 3; ++k) {
            const int which = (round + k) % 3;  // alternate the order from round to round
            const StartTimes measured = StartToIcon(subjects[which]);
            if (measured.total >= 0) times[which].push_back(measured.total);
            if (measured.own >= 0) bareOwn.push_back(measured.own);
        }
    Header("Start-up: process start to the icon on the screen");
    const double bare = Median(times[0]);
    for (int k = 0; k < 3; ++k) Row(subjects[k].name, Median(times[k]), "ms", bare);
    const double own = Median(bareOwn);
    const double difference = Median(times[1]) - bare;
    Row("bare tray program: own time (wWinMain to its icon, baseline)", own, "ms", own);
    Row("Q_S40IC.EXE, log off: difference to the bare program", difference, "ms", own);
    Row("own work: bare own time + difference", own + difference, "ms", own);
    Row("own work without the fixed 100 ms wait", own + difference - kFixedWaitMs, "ms", own, "<= 1.5");
    std::printf(
        "(the totals include the program's fixed 100 ms wait before its window, with no other instance\n"
        " running; the last row excludes it. Own time: the bare program reads the performance counter first\n"
        " thing in wWinMain; Wine's process start before that is left out. %zu of %d bare starts told it.)\n",
        bareOwn.size(), options.rounds);
    EnableLog(false);
    ResetLog();
}

// The program's start-up while the instance map is full: the bench holds the printer's map open, found by the
// program's own name lookup, with 450 records of other printers in it, against the same start with the map
// held empty. A closed instance gives its record back, so every round starts with the same records.
void FillWithOthers(HANDLE map, int count)
{
    HWND other = nullptr;
    for (int i = 0; i < count; ++i)
        (void)CheckMapPrinter(map, (L"Other printer " + std::to_wstring(i)).c_str(), kTraySelector, kSlotPlaceholder,
                              &other);
}

// Records in use before the end marker; negative when the map cannot be read.
int RecordsInUse(HANDLE map)
{
    const UniqueMapView view(MapViewOfFile(map, FILE_MAP_READ, 0, 0, instance_table::kTableSize));
    if (!view) return -1;
    instance_table::BufferView table(static_cast<std::uint8_t*>(view.get()), instance_table::kTableSize);
    int inUse = 0;
    (void)instance_table::WalkRecords(table, [&inUse](const std::uint8_t* record, std::size_t) {
        if (instance_table::ReadUnit(record) != instance_table::kFreeMark) ++inUse;
        return false;
    });
    return inUse;
}

void BenchFullMapStartUp(const Options& options)
{
    constexpr int kOthers = 450;
    wchar_t mapName[kTextCapacity];
    // The program's lookup with the program's key: the printer's name (a printer has one, so its port is not asked).
    if (GetMapFileName(instance_table::ChooseKey(options.printer.c_str(), nullptr), mapName) == 0) {
        std::printf("\nfull instance map: the map's name was not found\n");
        return;
    }
    const Subject program = TrayProgram(options, options.printer, false);
    std::vector<double> times[2];
    int leftBehind = 0;
    for (int round = 0; round < options.rounds; ++round)
        for (int k = 0; k < 2; ++k) {
            const bool full = (round + k) % 2 == 1;
            if (const UniqueKernelHandle held{OpenFileMappingW(FILE_MAP_READ, FALSE, mapName)}) {
                std::printf("\nfull instance map: \"%ls\" is held open by another process\n", mapName);
                return;
            }
            const UniqueKernelHandle map(CreateMapFile(mapName));
            if (!map) {
                std::printf("\nfull instance map: \"%ls\" could not be created\n", mapName);
                return;
            }
            if (full) FillWithOthers(map.get(), kOthers);
            const StartTimes measured = StartToIcon(program);
            if (measured.total >= 0) times[full ? 1 : 0].push_back(measured.total);
            if (RecordsInUse(map.get()) != (full ? kOthers : 0)) ++leftBehind;
        }
    char title[200];
    std::snprintf(title, sizeof title, "Start-up with the instance map \"%ls\" held open (log off)", mapName);
    Header(title);
    const double empty = Median(times[0]);
    Row("empty map (baseline)", empty, "ms", empty);
    Row("450 records of other printers", Median(times[1]), "ms", empty, "<= 1.1");
    if (leftBehind > 0) std::printf("(the program's record was left in the map after %d of its starts)\n", leftBehind);
}

void BenchQuery(const Options& options)
{
    const wchar_t* printer = options.printer.c_str();
    DriverFileLocator locator;
    WideString path;
    WideString directory;
    if (!locator.LocateSetupDataByPrinter(printer, &path, &directory)) {
        std::printf("\nsetup-data query: the printer's setup data was not found\n");
        return;
    }
    const int rounds = std::max(options.rounds * 20, 100);
    const std::uint64_t stableTime = SystemNow() - 36000000000ull;  // an hour ago: a settled file
    SetLastWrite(path, stableTime);
    const auto nothing = [] {};
    const auto ask = [printer] { SetupDataView::GetValueByPrinter(printer, kKitDriverKey, L"Profile"); };

    const double bytes = MedianMicroseconds(rounds, nothing, [&path] {
        UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
        char block[65536];
        DWORD got = 0;
        while (file && ReadFile(file.get(), block, sizeof block, &got, nullptr) && got > 0) {
        }
    });
    const double fresh = MedianMicroseconds(rounds, nothing, [printer] {
        SetupDataView view;
        if (view.LoadByPrinter(printer)) view.Lookup(kKitDriverKey, L"Profile");
    });
    g_freshQuestionUs = fresh;
    const double cold = MedianMicroseconds(
        rounds, [] { ClearSetupDataCache(); }, ask);
    ask();
    const double repeated = MedianMicroseconds(rounds, nothing, ask);
    std::uint64_t tick = 0;
    const double changed = MedianMicroseconds(
        rounds, [&] { SetLastWrite(path, stableTime + ++tick * 10000000ull); }, ask);
    double inOperation = 0;
    {
        const SetupDataOperation operation;
        ask();
        inOperation = MedianMicroseconds(rounds, nothing, ask);
    }
    SetLastWrite(path, stableTime);

    Header("One setup-data question (printer's \"Profile\")");
    Row("reading the file's bytes once (baseline)", bytes, "us", bytes);
    Row("a fresh read and parse for every question (as before)", fresh, "us", bytes);
    Row("cached: cold (first question)", cold, "us", bytes);
    Row("cached: repeated within one operation (as the program asks)", inOperation, "us", bytes);
    Row("cached: repeated alone, file unchanged (spooler asked again)", repeated, "us", bytes);
    Row("cached: repeated after the file changed", changed, "us", bytes);
    std::printf("(repeated / cold: %.1f%% within one operation, %.1f%% alone)\n",
                cold > 0 ? 100.0 * inOperation / cold : 0.0, cold > 0 ? 100.0 * repeated / cold : 0.0);
}

// Two log files of the bench in a folder of their own in the temporary folder: new at the start, removed with
// the folder at the end.
class ScratchLogs {
public:
    ScratchLogs(const wchar_t* folder, const wchar_t* first, const wchar_t* second)
        : m_folder(TempFolder() + folder), m_first(m_folder + L"\\" + first), m_second(m_folder + L"\\" + second)
    {
        CreateDirectoryW(m_folder.c_str(), nullptr);
        Remove();
    }
    ScratchLogs(const ScratchLogs&) = delete;
    ScratchLogs& operator=(const ScratchLogs&) = delete;
    ~ScratchLogs()
    {
        Remove();
        RemoveDirectoryW(m_folder.c_str());
    }
    const std::wstring& First() const { return m_first; }
    const std::wstring& Second() const { return m_second; }

private:
    void Remove() const
    {
        DeleteFileW(m_first.c_str());
        DeleteFileW(m_second.c_str());
    }
    std::wstring m_folder;
    std::wstring m_first;
    std::wstring m_second;
};

// The popup: its menu with all 79 extra items built as the start-up builds it (from a cold setup-data cache),
// then shown until the menu loop first goes idle, i.e. after its first paint; against a plain menu of the
// same captions without owner drawing. With the log on, the popup writes lines for every item it builds and
// draws: once with the log's lock free, once while another writer holds the lock for good.
WNDPROC g_frameProc = nullptr;
double g_idleAt = 0;

LRESULT CALLBACK EndMenuWhenIdle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU) {
        if (g_idleAt == 0) g_idleAt = NowMs();
        EndMenu();
    }
    return CallWindowProcW(g_frameProc, window, message, wParam, lParam);
}

double ShowUntilPainted(HWND window, HMENU popup)
{
    // The program shows its popup while it handles the icon's message, one operation for the whole menu loop.
    const SetupDataOperation trayMessage;
    g_idleAt = 0;
    SetForegroundWindow(window);
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, 100, 100, 0, window, nullptr);
    PostMessageW(window, WM_NULL, 0, 0);
    return g_idleAt;
}

// A writer of the log stuck for good while it holds the file's lock (suspended, or hung on its disk): a thread
// of this process that takes the lock of the log file and keeps it until the object goes.
class StuckLogLockHolder {
public:
    explicit StuckLogLockHolder(const std::wstring& logPath)
        : m_held(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_release(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        wchar_t name[kLogLockNameCapacity];
        FormatLogLockName(logPath.c_str(), name, kLogLockNameCapacity);
        m_lock.reset(CreateMutexW(nullptr, FALSE, name));
        if (!m_lock || !m_held || !m_release) return;
        m_thread = std::thread([this] {
            if (WaitForSingleObject(m_lock.get(), 5000) != WAIT_OBJECT_0) return;
            SetEvent(m_held.get());
            WaitForSingleObject(m_release.get(), INFINITE);
            ReleaseMutex(m_lock.get());
        });
        m_holding = WaitForSingleObject(m_held.get(), 10000) == WAIT_OBJECT_0;
    }
    StuckLogLockHolder(const StuckLogLockHolder&) = delete;
    StuckLogLockHolder& operator=(const StuckLogLockHolder&) = delete;
    ~StuckLogLockHolder()
    {
        if (m_release) SetEvent(m_release.get());
        if (m_thread.joinable()) m_thread.join();
    }
    bool Holding() const { return m_holding; }

private:
    UniqueKernelHandle m_lock;
    UniqueKernelHandle m_held;
    UniqueKernelHandle m_release;
    std::thread m_thread;
    bool m_holding = false;
};

std::size_t CountLines(const std::wstring& path)
{
    const std::string bytes = ReadBytes(path);
    std::size_t lines = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
    return lines;
}

void BenchPopup(const Options& options)
{
    const wchar_t* driver = L"QS Bench Popup";
    const wchar_t* printer = L"Bench Popup";
    std::string items;
    for (int id = 920; id <= 998; ++id)
        items += MenuValue(std::to_string(id), "C:\\Tools\\tool" + std::to_string(id) + ".exe /x");
    if (!InstallPopupDriver({driver, L"QSBPOP", kPopupLibrary, "", items}) ||
        !AddTestPrinter(printer, L"USB091", driver)) {
        std::printf("\npopup: the bench driver could not be installed\n");
        return;
    }
    SetLastWrite(DriverDirectory() + L"\\QSBPOP.INF", SystemNow() - 36000000000ull);  // a settled file
    // The popup's two log files: one whose lock is free, one whose lock a stuck writer holds for good.
    const ScratchLogs logs(L"qs_bench_popup_log", L"free.log", L"stuck.log");
    const std::wstring& freeLog = logs.First();
    const std::wstring& stuckLog = logs.Second();
    EnableLog(true);  // read by InitLog only: the rounds without the log init it with no path
    const StuckLogLockHolder stuck(stuckLog);
    if (!stuck.Holding()) std::printf("\npopup: the stuck writer could not take the log's lock\n");
    const std::wstring library = DriverDirectory() + L"\\" + kPopupLibrary;
    auto* frame = new CMainFrame;  // the process's one frame, as in the program; never deleted
    frame->m_hResDll.reset(LoadLibraryExW(library.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    const HMODULE resources = frame->m_hResDll.get();
    g_pMainFrame = frame;
    frame->CreateFrameWindow(kTrayWindowClass, kFrameTitle, WS_OVERLAPPEDWINDOW, GetModuleHandleW(nullptr), nullptr);
    // Short names of this bench: they fit.
    (void)CopyBounded(frame->m_szPrinterName, printer);
    (void)CopyBounded(frame->m_szDriverName, driver);
    (void)CopyBounded(frame->m_szModelID, L"1234");
    frame->m_hBmpDll = resources;
    g_frameProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(frame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EndMenuWhenIdle)));

    // The menus measured, in the order of the first round; later rounds rotate it.
    enum Kind { kPlain, kLogOff, kLogOn, kLogStuck, kKinds };
    std::vector<double> built[kKinds];
    std::vector<double> shown[kKinds];
    for (int round = 0; round < options.rounds; ++round) {
        for (int k = 0; k < kKinds; ++k) {
            const int kind = (round + k) % kKinds;
            // The program runs with the log off by default; the plain menu writes no line either way.
            InitLog(kind == kLogOn ? freeLog.c_str() : kind == kLogStuck ? stuckLog.c_str() : nullptr, kLogSwitchValue);
            // A writer that has been at work while the holder was stuck knows of the stall: its first wait for
            // the lock ran out before this popup (once per stall and process, not measured).
            if (kind == kLogStuck) WriteLog(L"the log's lock is held by a stuck writer");
            ClearSetupDataCache();
            UniqueMenu popup(CreatePopupMenu());
            const double start = NowMs();
            if (kind != kPlain) {
                const SetupDataOperation startUp;
                frame->AddExMenu(popup.get());
            } else {
                wchar_t caption[kTextCapacity];
                for (UINT id = 920; id <= 998; ++id)
                    if (LoadStringW(resources, id, caption, kTextCapacity) > 0)
                        AppendMenuW(popup.get(), MF_STRING, id, caption);
            }
            const double builtAt = NowMs();
            const double idle = ShowUntilPainted(frame->m_hWnd, popup.get());
            built[kind].push_back(builtAt - start);
            if (idle > 0) shown[kind].push_back(idle - start);
            for (int i = 0; i < frame->m_nExMenuItems; ++i) {  // the next round builds the records anew
                frame->m_ExMenuItems[i].m_nID = 0;
                frame->m_ExMenuItems[i].m_hBitmap.reset();
            }
        }
    }
    InitLog(nullptr, kLogSwitchValue);
    EnableLog(false);
    frame->ReleaseDriverLibraries();
    DeleteTestPrinter(printer);
    const std::size_t linesPerPopup = CountLines(freeLog) / static_cast<std::size_t>(options.rounds);

    Header("The popup with all 79 extra items (cold setup-data cache, as at start-up)");
    const double plainShown = Median(shown[kPlain]);
    Row("plain menu of the same captions: built and first painted", plainShown, "ms", plainShown);
    Row("plain menu: built", Median(built[kPlain]), "ms", plainShown);
    Row("program's menu: built (AddExMenu)", Median(built[kLogOff]), "ms", plainShown);
    Row("program's menu: built and first painted (owner-drawn)", Median(shown[kLogOff]), "ms", plainShown);
    Row("ten questions by a fresh read and parse each (as before)", 10 * g_freshQuestionUs / 1000.0, "ms", plainShown);
    Row("program's menu, log on: built and first painted", Median(shown[kLogOn]), "ms", plainShown);

    char title[200];
    std::snprintf(title, sizeof title,
                  "The popup, log on (%zu lines), while another writer holds the log's lock for good", linesPerPopup);
    Header(title);
    const double logOn = Median(shown[kLogOn]);
    Row("log on, the lock free: built and first painted (baseline)", logOn, "ms", logOn);
    Row("log on, the lock held by a stuck writer: built, first painted", Median(shown[kLogStuck]), "ms", logOn,
        "<= 1.1");
}

// One log line of the program, written by the program's own functions in this process (the cross-process lock,
// then one open, append and close of the file), against a plain open, append and close of the same bytes to a
// file in the same folder.
void BenchLogLine(const Options& options)
{
    const ScratchLogs logs(L"qs_bench_log", L"Q_S40IC.LOG", L"plain.log");
    const std::wstring& logPath = logs.First();
    const std::wstring& plainPath = logs.Second();
    EnableLog(true);
    if (!InitLog(logPath.c_str(), kLogSwitchValue)) {
        std::printf("\nlog line: the log could not be switched on\n");
        EnableLog(false);
        return;
    }
    const wchar_t* text = L"CMainFrame::DuplicationChk : start";
    WriteLog(text);
    const std::string line = ReadBytes(logPath);  // one line's bytes exactly as the program writes them
    const auto append = [&plainPath, &line] {
        const UniqueKernelHandle file(CreateFileW(plainPath.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (file) WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    };
    const UniqueKernelHandle mutex(CreateMutexW(nullptr, FALSE, L"QsBenchLogLineLock"));
    const auto lockAlone = [&mutex] {
        const DWORD wait = WaitForSingleObject(mutex.get(), 2000);
        const UniqueMutexHold hold(wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED ? mutex.get() : nullptr);
    };
    const auto writeLog = [text] { WriteLog(text); };
    const auto nothing = [] {};
    std::vector<double> plainUs, logUs, lockUs;
    const int rounds = std::max(options.rounds * 5, 20);
    for (int round = 0; round < rounds; ++round) {  // alternating, so all see the same machine
        const bool logFirst = round % 2 == 0;
        if (logFirst) logUs.push_back(MedianMicroseconds(10, nothing, writeLog));
        plainUs.push_back(MedianMicroseconds(10, nothing, append));
        if (!logFirst) logUs.push_back(MedianMicroseconds(10, nothing, writeLog));
        lockUs.push_back(MedianMicroseconds(10, nothing, lockAlone));
    }
    InitLog(nullptr, kLogSwitchValue);
    EnableLog(false);

    char title[160];
    std::snprintf(title, sizeof title, "One line of the program's log (log on, %zu bytes)", line.size());
    Header(title);
    const double plain = Median(plainUs);
    Row("open, append and close of the same bytes (baseline)", plain, "us", plain);
    Row("WriteLog: the log file's lock, then open, append and close", Median(logUs), "us", plain);
    Row("the lock alone: wait for and release a named mutex", Median(lockUs), "us", plain);
}

// A logon's printers, added for the section; their monitoring records and the printers go when it ends. Each
// set has names and ports of its own ("USB" and a number from firstPort + 1 on), so the sets never meet.
class StormPrinters {
public:
    StormPrinters(const wchar_t* namePrefix, int firstPort) : m_namePrefix(namePrefix), m_firstPort(firstPort) {}
    StormPrinters(const StormPrinters&) = delete;
    StormPrinters& operator=(const StormPrinters&) = delete;
    ~StormPrinters()
    {
        for (const std::wstring& name : m_names) {
            wchar_t record[kTextCapacity];
            if (FindPrinterRecord(name.c_str(), 0, record, kTextCapacity) == 0) RemovePrinterRecord(record);
            DeleteTestPrinter(name);
        }
    }
    bool Add(int count)
    {
        for (int i = 1; i <= count; ++i) {
            wchar_t name[64];
            wchar_t port[16];
            std::swprintf(name, 64, L"%ls %02d", m_namePrefix, i);
            std::swprintf(port, 16, L"USB%03d", m_firstPort + i);
            m_names.emplace_back(name);
            if (!AddTestPrinter(name, port, kKitDriverName)) return false;
        }
        return true;
    }
    const std::vector<std::wstring>& Names() const { return m_names; }

private:
    const wchar_t* m_namePrefix;
    int m_firstPort;
    std::vector<std::wstring> m_names;
};

// While it lives, this process has a window of the program's class and title: every instance started meanwhile
// takes the program's whole prescribed wait (100 ms, and 1500 ms because another instance's window exists), as
// at a logon once the first instance is up. The storm's time less 1600 ms is then the program's time without
// its waits, whatever order the instances reach their check in.
class TrayWindowPresent {
public:
    TrayWindowPresent()
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kTrayWindowClass;
        m_registered = RegisterClassW(&windowClass) != 0;
        m_window.reset(CreateWindowExW(0, kTrayWindowClass, kFrameTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr));
    }
    ~TrayWindowPresent()
    {
        m_window.reset();
        if (m_registered) UnregisterClassW(kTrayWindowClass, GetModuleHandleW(nullptr));
    }
    TrayWindowPresent(const TrayWindowPresent&) = delete;
    TrayWindowPresent& operator=(const TrayWindowPresent&) = delete;
    explicit operator bool() const { return static_cast<bool>(m_window); }

private:
    bool m_registered = false;
    UniqueWindow m_window;
};

// Private memory of a process in KB; negative when it cannot be asked. Wine 8 reports PrivateUsage as 0 and
// gives the host process's resident anonymous memory as PagefileUsage, which is what the process holds
// of its own; Windows reports both as its private commit.
double PrivateKb(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters))
        return -1;
    const SIZE_T bytes = counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
    return static_cast<double>(bytes) / 1024.0;
}

// Bytes in use in all heaps of this process, walked block by block.
double HeapBytesInUse()
{
    HANDLE heaps[64];
    const DWORD count = std::min<DWORD>(GetProcessHeaps(64, heaps), 64);
    double bytes = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry))
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) bytes += static_cast<double>(entry.cbData);
        HeapUnlock(heaps[i]);
    }
    return bytes;
}

// Where a logon's icons are counted: Wine's taskbar puts each icon in a cell 20 pixels wide, leftwards from
// the screen's right edge, in one row that never wraps; icons beyond the Start button are not drawn. Sixteen
// (320 pixels) fit in the 1024-pixel screen of the tests, sixty-four (1280 pixels) in the bench's wider one
// (scripts/bench). Each icon's mark has the same pixels: all marks' worth means all are on screen. The pixels,
// not the processes, tell it, because an icon counts for the user only once it is drawn.
RECT StormIconArea(int icons)
{
    constexpr int kIconCell = 20;
    RECT area = NotificationArea();
    area.left = std::max(0L, area.right - kIconCell * (icons + 2));
    return area;
}

// The rows of the notification area that hold a shown icon's mark; empty when no row does.
RECT MarkRows()
{
    RECT rows = NotificationArea();
    const LONG top = rows.top;
    const LONG bottom = rows.bottom;
    rows.top = rows.bottom = 0;
    for (LONG y = top; y < bottom; ++y) {
        RECT row = NotificationArea();
        row.top = y;
        row.bottom = y + 1;
        if (MarkPixels(row) == 0) continue;
        if (rows.top == rows.bottom) rows.top = y;
        rows.bottom = y + 1;
    }
    return rows;
}

struct StormRound {
    double ms = -1;  // first CreateProcess to every icon on the screen; negative when not all showed
    std::vector<double> privateKb;
    double cpuMsPerInstance = -1;  // host CPU time of the whole start, from creation until it settled
    int ended = 0;                 // instances no longer running once the start settled
    bool shownSettled = false;     // every icon still on the screen once the start settled
};

// Starts every subject at once and waits until all their icons are on the screen (their marks in `area`);
// after the start has settled, reads each process's private memory and lets `settled` look at the running
// instances, then closes them all as the user's Exit would.
StormRound Storm(const std::vector<Subject>& subjects, int pixelsPerIcon, const RECT& area,
                 const std::function<void()>& settled = {})
{
    constexpr DWORD kSettleMs = 3000;  // the start's work after the icon (the popup's items) is over
    StormRound result;
    EnableLog(false);
    WaitForScreen(10000, [&area] { return MarkPixels(area) == 0; });
    const int wanted = static_cast<int>(subjects.size()) * pixelsPerIcon - pixelsPerIcon / 2;
    const auto allShown = [&area, wanted] { return MarkPixels(area) >= wanted; };
    // A limit for a start that never shows all icons; a logon's work grows with its instances.
    const DWORD shownTimeoutMs = std::max<DWORD>(60000, 3000 * static_cast<DWORD>(subjects.size()));
    std::vector<std::unique_ptr<Process>> processes;
    const double start = NowMs();
    for (const Subject& subject : subjects) {
        processes.push_back(std::make_unique<Process>());
        if (!processes.back()->Start(subject.program, subject.arguments)) processes.pop_back();
    }
    const bool shown = processes.size() == subjects.size() && WaitForScreen(shownTimeoutMs, allShown);
    if (shown) result.ms = NowMs() - start;
    Sleep(kSettleMs);
    for (const auto& process : processes) {
        result.privateKb.push_back(PrivateKb(process->Handle()));
        if (!process->Running()) ++result.ended;
    }
    result.ended += static_cast<int>(subjects.size() - processes.size());
    result.shownSettled = allShown();
    if (settled) settled();
    double cpuMs = 0;
    int counted = 0;
    for (const std::wstring& host : HostProcessFolders(subjects.front().program)) {
        const double ms = HostCpuMs(host);
        if (ms < 0) continue;
        cpuMs += ms;
        ++counted;
    }
    if (counted == static_cast<int>(processes.size())) result.cpuMsPerInstance = cpuMs / counted;
    for (std::size_t i = 0; i < processes.size(); ++i) AskToClose(*processes[i], subjects[i]);
    for (const auto& process : processes) process->Wait(10000);
    WaitForScreen(10000, [&area] { return MarkPixels(area) == 0; });
    return result;
}

// The records in use of each printer in the instance map, read the way the support report lists them; empty
// when the map cannot be read. Read under the instances' own lock, so no check-in is caught half done.
std::vector<int> RecordsPerPrinter(const wchar_t* mapName, const std::vector<std::wstring>& printers)
{
    const InstanceMapLock lock;
    const UniqueKernelHandle map(OpenFileMappingW(FILE_MAP_READ, FALSE, mapName));
    if (!map) return {};
    const UniqueMapView view(MapViewOfFile(map.get(), FILE_MAP_READ, 0, 0, instance_table::kTableSize));
    if (!view) return {};
    const MapListing listing = ListMapRecords(static_cast<const std::uint8_t*>(view.get()), instance_table::kTableSize);
    std::vector<int> counts(printers.size(), 0);
    for (const MapRecord& record : listing.records) {
        if (record.free) continue;
        for (std::size_t i = 0; i < printers.size(); ++i)
            if (MapKeysEqual(record.key.c_str(), printers[i].c_str())) ++counts[i];
    }
    return counts;
}

// What the program's instances left in the instance map after each measured logon, with their icons.
struct CheckIns {
    std::wstring mapName;
    int logons = 0;         // logons looked at
    int whole = 0;          // logons in which every instance ran with its icon on the screen and one record
    int iconsMissing = 0;   // logons whose icons were not all on the screen once the start settled
    int ended = 0;          // instances no longer running, over all logons
    int noRecord = 0;       // printers without a record, over all logons
    int manyRecords = 0;    // printers with more than one record, over all logons
    int mapUnreadable = 0;  // logons whose map could not be read
};

// The kinds a logon starts, in the order of their figures.
enum LogonKind { kLogonProgram, kLogonBare, kLogonBareSpooler, kLogonKinds };

struct LogonFigures {
    bool ran = false;  // false: the section could not be prepared (it said why)
    int printers = 0;
    std::vector<double> ms[kLogonKinds], kb[kLogonKinds], cpu[kLogonKinds];
    // Each round's time against the same round's bare programs: the program's less the prescribed wait, the
    // bare programs' with the spooler client as they are (no entry for the bare programs themselves).
    std::vector<double> roundRatio[kLogonKinds];
    int withoutRecord = 0;  // printers without a monitoring record after the first start
    CheckIns checkIns;      // only when asked for
};

struct LogonSetup {
    const char* section;  // its name in messages
    int printers;
    bool checkIns;  // the instance map is read after each of the program's logons
    // Only the rows that hold the icons' marks are read while the icons come. The row of sixty-four icons is
    // four times as wide as sixteen's; read whole every millisecond, it would cost the bench more than three
    // times as much as the sixteen's, taken from the same two CPUs (and the X server) as the starts it measures.
    bool markRowsOnly;
};

// A logon of `setup.printers` printers: every instance of the program started at once, their monitoring
// records in place from an earlier start, against as many bare tray programs (and bare programs with the
// spooler client) started at once, the kinds alternating from round to round.
LogonFigures Logon(const Options& options, const LogonSetup& setup, StormPrinters& printers)
{
    const int count = setup.printers;
    const char* section = setup.section;
    const bool checkIns = setup.checkIns;
    LogonFigures figures;
    figures.printers = count;
    if (!printers.Add(count)) {
        std::printf("\n%s: the printers could not be added\n", section);
        return figures;
    }
    std::vector<Subject> programs;
    std::vector<Subject> bares(count, BareTray());
    for (const std::wstring& printer : printers.Names()) programs.push_back(TrayProgram(options, printer, false));

    // One mark's pixels and rows, from a single bare program.
    int pixelsPerIcon = 0;
    RECT area = StormIconArea(count);
    {
        EnableLog(false);
        Process process;
        if (process.Start(bares[0].program, bares[0].arguments) && WaitForIcon(true, 20000)) {
            Sleep(100);
            pixelsPerIcon = MarkPixels(NotificationArea());
            if (setup.markRowsOnly) {
                const RECT rows = MarkRows();
                area.top = rows.top;
                area.bottom = rows.bottom;
            }
        }
        Close(process, bares[0]);
    }
    if (pixelsPerIcon <= 0 || IsEmptyArea(area)) {
        std::printf("\n%s: the bare program's icon did not show\n", section);
        return figures;
    }
    // The kit's printers share their driver's map; the program's own lookup names it.
    wchar_t mapName[kTextCapacity] = {};
    if (checkIns) {
        for (const std::wstring& printer : printers.Names()) {
            wchar_t name[kTextCapacity];
            if (GetMapFileName(instance_table::ChooseKey(printer.c_str(), nullptr), name) == 0 ||
                (mapName[0] != L'\0' && lstrcmpW(name, mapName) != 0)) {
                std::printf("\n%s: the printers' instance map was not found\n", section);
                return figures;
            }
            (void)CopyBounded(mapName, name);
        }
        figures.checkIns.mapName = mapName;
    }
    bool recordsWhole = false;  // the last look found one record of every printer
    const auto lookAtMap = [&figures, &printers, &recordsWhole, &mapName] {
        CheckIns& into = figures.checkIns;
        const std::vector<int> records = RecordsPerPrinter(mapName, printers.Names());
        if (records.empty()) ++into.mapUnreadable;
        for (int n : records) {
            if (n == 0) ++into.noRecord;
            if (n > 1) ++into.manyRecords;
        }
        recordsWhole = !records.empty() && std::all_of(records.begin(), records.end(), [](int n) { return n == 1; });
    };

    const TrayWindowPresent waitForOthers;
    if (!waitForOthers) {
        std::printf("\n%s: the window that makes every instance wait could not be created\n", section);
        return figures;
    }
    // An earlier logon: the first start of each printer creates its monitoring record.
    (void)Storm(programs, pixelsPerIcon, area);
    for (const std::wstring& printer : printers.Names()) {
        wchar_t record[kTextCapacity];
        if (FindPrinterRecord(printer.c_str(), 0, record, kTextCapacity) != 0) ++figures.withoutRecord;
    }

    const std::vector<Subject> spoolerBares(count, BareTrayWithSpooler());
    const std::vector<Subject>* kinds[kLogonKinds] = {&programs, &bares, &spoolerBares};
    for (int round = 0; round < options.stormRounds; ++round) {
        double roundMs[kLogonKinds] = {-1, -1, -1};
        for (int k = 0; k < kLogonKinds; ++k) {
            const int which = (round + k) % kLogonKinds;  // alternate the order from round to round
            const bool lookAtCheckIns = checkIns && which == kLogonProgram;
            const StormRound measured =
                Storm(*kinds[which], pixelsPerIcon, area, lookAtCheckIns ? std::function<void()>(lookAtMap) : nullptr);
            if (measured.ms >= 0) figures.ms[which].push_back(measured.ms);
            roundMs[which] = measured.ms;
            for (double kb : measured.privateKb)
                if (kb >= 0) figures.kb[which].push_back(kb);
            if (measured.cpuMsPerInstance >= 0) figures.cpu[which].push_back(measured.cpuMsPerInstance);
            if (lookAtCheckIns) {
                CheckIns& into = figures.checkIns;
                ++into.logons;
                into.ended += measured.ended;
                if (!measured.shownSettled) ++into.iconsMissing;
                if (recordsWhole && measured.ended == 0 && measured.shownSettled) ++into.whole;
            }
        }
        const double bareMs = roundMs[kLogonBare];
        if (bareMs <= 0) continue;
        if (roundMs[kLogonProgram] >= 0)
            figures.roundRatio[kLogonProgram].push_back((roundMs[kLogonProgram] - kPrescribedWaitMs) / bareMs);
        if (roundMs[kLogonBareSpooler] >= 0)
            figures.roundRatio[kLogonBareSpooler].push_back(roundMs[kLogonBareSpooler] / bareMs);
    }
    figures.ran = true;
    return figures;
}

// The times of a logon and the CPU time of one start, against the bare programs.
void PrintLogonTimes(const Options& options, const LogonFigures& figures)
{
    const int n = figures.printers;
    const std::vector<double>& programMs = figures.ms[kLogonProgram];
    const std::vector<double>& bareMs = figures.ms[kLogonBare];
    char text[160];
    std::snprintf(text, sizeof text, "A logon of %d printers: the first start to all %d icons on the screen (log off)",
                  n, n);
    Header(text);
    const double bare = Median(bareMs);
    const double prescribed = kPrescribedWaitMs;
    std::snprintf(text, sizeof text, "%d bare tray programs at once (baseline)", n);
    Row(text, bare, "ms", bare);
    std::snprintf(text, sizeof text, "%d Q_S40IC.EXE at once", n);
    Row(text, Median(programMs), "ms", bare);
    std::snprintf(text, sizeof text, "%d Q_S40IC.EXE at once, less the prescribed 1600 ms wait", n);
    Row(text, Median(programMs) - prescribed, "ms", bare);
    // The program cannot start without the spooler client, which on two CPUs costs the same 64 starts their
    // share of time too: the bare program that loads it shows how much of the program's figure is the client's.
    std::snprintf(text, sizeof text, "%d bare tray programs with the spooler client at once", n);
    Row(text, Median(figures.ms[kLogonBareSpooler]), "ms", bare);
    // The machine's speed drifts over a run by more than the goal's margin; the kinds of one round follow each
    // other, so each round's ratio compares starts made at nearly the same speed.
    RoundRatioRow("Q_S40IC.EXE less the wait, against its round's bare programs", figures.roundRatio[kLogonProgram],
                  "<= 1.1");
    RoundRatioRow("with the spooler client, against its round's bare programs", figures.roundRatio[kLogonBareSpooler],
                  "-");
    std::printf(
        "(every instance waits 100 + 1500 ms before its window, held in the same 1.6 s because the bench\n"
        " keeps a window of the program's class and title open; the rows \"less\" subtract it once. The last two\n"
        " rows are the median of the rounds' own ratios. %zu and %zu of %d storms showed all icons.",
        programMs.size(), bareMs.size(), options.stormRounds);
    if (figures.withoutRecord > 0) std::printf(" %d printers had no monitoring record.", figures.withoutRecord);
    std::printf(")\n");
    // On two CPUs many starts are bound by the work they do, which their CPU time shows without the waits.
    const double bareCpuMs = Median(figures.cpu[kLogonBare]);
    Row("bare tray program: CPU time of one start (baseline)", bareCpuMs, "ms", bareCpuMs);
    Row("bare tray program with the spooler client: CPU time", Median(figures.cpu[kLogonBareSpooler]), "ms", bareCpuMs);
    Row("Q_S40IC.EXE: CPU time of one start", Median(figures.cpu[kLogonProgram]), "ms", bareCpuMs);
    std::printf(
        "(host user and system time of each instance from its creation until three seconds after all icons\n"
        " showed, in clock ticks of 10 ms, summed over the %d and divided by %d; Wine's process start is in both)\n",
        n, n);
}

// Private memory per instance: the median over all instances of all rounds of each kind.
void PrintLogonMemory(const char* title, const LogonFigures& figures, bool goalAgainstSpooler)
{
    Header(title);
    const double bareMemory = Median(figures.kb[kLogonBare]);
    const double spoolerMemory = Median(figures.kb[kLogonBareSpooler]);
    const double programMemory = Median(figures.kb[kLogonProgram]);
    Row("bare tray program: private memory (baseline)", bareMemory, "KB", bareMemory);
    Row("bare tray program with the spooler client", spoolerMemory, "KB", bareMemory);
    Row("Q_S40IC.EXE: private memory", programMemory, "KB", bareMemory, goalAgainstSpooler ? "-" : "<= 1.1");
    Row("Q_S40IC.EXE against the bare program with the spooler client", programMemory, "KB", spoolerMemory,
        goalAgainstSpooler ? "<= 1.1" : "-");
}

// A logon of sixteen printers.
void BenchStorm(const Options& options)
{
    StormPrinters printers(L"Bench Storm", 100);
    const LogonFigures figures = Logon(options, {"storm", 16, false, false}, printers);
    if (!figures.ran) return;
    PrintLogonTimes(options, figures);

    // The setup-data cache's share of an instance: heap bytes one cold question leaves in this process.
    std::vector<double> cacheKb;
    const wchar_t* printer = options.printer.c_str();
    for (int i = 0; i < std::max(options.rounds, 3); ++i) {
        ClearSetupDataCache();
        const double before = HeapBytesInUse();
        SetupDataView::GetValueByPrinter(printer, kKitDriverKey, L"Profile");
        cacheKb.push_back((HeapBytesInUse() - before) / 1024.0);
    }
    ClearSetupDataCache();

    PrintLogonMemory("Memory per instance after the start settled (the storm's 16 instances)", figures, false);
    Row("setup-data cache: heap bytes one cold question leaves", Median(cacheKb), "KB", 0);
}

// One line of the check-ins' table: a count and the count it should be.
void CountRow(const char* what, int value, const char* goal)
{
    std::printf("| %-62s | %16d | %7s | %-7s |\n", what, value, "-", goal);
}

// A logon of sixty-four printers, as a terminal server's session or a print room's desktop may have: the same
// measures, memory against the bare program with the spooler client, and the instance map's check-ins.
void BenchLogon64(const Options& options)
{
    StormPrinters printers(L"Bench Logon", 200);
    const LogonFigures figures = Logon(options, {"logon-64", 64, true, true}, printers);
    if (!figures.ran) return;
    PrintLogonTimes(options, figures);
    PrintLogonMemory("Memory per instance after the start settled (the logon's 64 instances)", figures, true);

    const CheckIns& checkIns = figures.checkIns;
    char title[200];
    std::snprintf(title, sizeof title,
                  "The check-ins of the logon's 64 instances (instance map \"%ls\", after %d logons)",
                  checkIns.mapName.c_str(), checkIns.logons);
    Header(title, "count");
    CountRow("logons: every instance running, its icon shown, one map record", checkIns.whole, "all");
    CountRow("logons with icons missing once the start settled", checkIns.iconsMissing, "0");
    CountRow("instances ended before the check", checkIns.ended, "0");
    CountRow("printers with no map record", checkIns.noRecord, "0");
    CountRow("printers with more than one map record", checkIns.manyRecords, "0");
    if (checkIns.mapUnreadable > 0) CountRow("logons whose map could not be read", checkIns.mapUnreadable, "0");
    std::printf(
        "(counted after every logon of the program, three seconds after all icons showed; printers over\n"
        " all logons)\n");
}

void BenchIdle(const Options& options)
{
    const Idle baseline = MeasureIdle(BareTray(), options.idleSeconds);
    const Idle measured = MeasureIdle(TrayProgram(options, options.printer, false), options.idleSeconds);
    char title[128];
    std::snprintf(title, sizeof title, "Idle over %d s (after the start settled)", options.idleSeconds);
    Header(title);
    Row("bare tray program: CPU per minute (baseline)", baseline.cpuMsPerMinute, "ms", baseline.cpuMsPerMinute);
    Row("Q_S40IC.EXE: CPU per minute", measured.cpuMsPerMinute, "ms", baseline.cpuMsPerMinute);
    Row("bare tray program: peak working set (baseline)", baseline.peakWorkingSetKb, "KB", baseline.peakWorkingSetKb);
    Row("Q_S40IC.EXE: peak working set", measured.peakWorkingSetKb, "KB", baseline.peakWorkingSetKb);
}

}  // namespace

// The instance map: a start's check-in walks the records up to its printer's. With 450 records of other
// printers before it (a print room's full map) against the same check-in at record 0 of an empty map. The walk
// alone is timed; the lock and the map's name lookup cost the same on both sides.
void BenchInstanceMap(const Options& options)
{
    constexpr int kOthers = 450;
    const std::wstring prefix = L"QsBenchMap_" + std::to_wstring(GetCurrentProcessId());
    const UniqueKernelHandle empty(CreateMapFile((prefix + L"_empty").c_str()));
    const UniqueKernelHandle full(CreateMapFile((prefix + L"_full").c_str()));
    if (!empty || !full) {
        std::printf("\ninstance map: the maps could not be created\n");
        return;
    }
    FillWithOthers(full.get(), kOthers);
    HWND other = nullptr;
    const wchar_t* key = L"Bench printer";
    // Claimed once; every timed check-in then finds its record and takes the slot over again.
    (void)CheckMapPrinter(empty.get(), key, kTraySelector, kSlotPlaceholder, &other);
    (void)CheckMapPrinter(full.get(), key, kTraySelector, kSlotPlaceholder, &other);
    const auto checkIn = [&](HANDLE map) {
        return [map, key, &other] { (void)CheckMapPrinter(map, key, kTraySelector, kSlotPlaceholder, &other); };
    };
    std::vector<double> emptyUs;
    std::vector<double> fullUs;
    for (int round = 0; round < options.rounds; ++round) {  // alternating, so both sides see the same machine
        emptyUs.push_back(MedianMicroseconds(
            5, [] {}, checkIn(empty.get())));
        fullUs.push_back(MedianMicroseconds(
            5, [] {}, checkIn(full.get())));
    }
    Header("The instance map: one check-in (the walk alone)");
    const double baseline = Median(emptyUs);
    Row("empty map, record 0 (baseline)", baseline, "us", baseline);
    Row("full map, 450 records of other printers first", Median(fullUs), "us", baseline);
}

int wmain(int argc, wchar_t** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring name = argv[i];
        if (name == L"--rounds")
            options.rounds = std::max(1, _wtoi(argv[i + 1]));
        else if (name == L"--storm-rounds")
            options.stormRounds = std::max(1, _wtoi(argv[i + 1]));
        else if (name == L"--idle-seconds")
            options.idleSeconds = std::max(1, _wtoi(argv[i + 1]));
        else if (name == L"--printer")
            options.printer = argv[i + 1];
        else if (name == L"--program")
            options.program = argv[i + 1];
        else if (name == L"--section")
            options.section = argv[i + 1];
    }
    std::printf("qs_bench: %d rounds (storm %d), program %ls, printer \"%ls\"\n", options.rounds, options.stormRounds,
                options.program.c_str(), options.printer.c_str());
    // The starts come first: the popup's frame, a window of the program's class and title, stays in this
    // process, and every start after it takes the program's longer wait for other instances.
    const struct {
        const wchar_t* name;
        void (*run)(const Options&);
    } sections[] = {
        {L"start-up", BenchStartUp}, {L"full-map", BenchFullMapStartUp},
        {L"storm", BenchStorm},      {L"logon-64", BenchLogon64},
        {L"query", BenchQuery},      {L"log-line", BenchLogLine},
        {L"popup", BenchPopup},      {L"map-walk", BenchInstanceMap},
        {L"idle", BenchIdle},
    };
    for (const auto& section : sections)
        if (options.section.empty() || options.section == section.name) section.run(options);
    std::fflush(stdout);
    return 0;
}
