#include "support/bench.h"

#include <shlobj.h>
#include <winspool.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/unique_handle.h"
#include "kitctl/printer_queue.h"
#include "support/popup_probe.h"

namespace bench {

namespace {

constexpr const wchar_t* kRunKey = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool ParseLogLine(const std::string& raw, LogLine* line)
{
    unsigned pid = 0, minutes = 0, seconds = 0, millis = 0;
    int consumed = 0;
    if (std::sscanf(raw.c_str(), "%X;%u:%u.%u; %n", &pid, &minutes, &seconds, &millis, &consumed) != 4) return false;
    line->processId = pid;
    line->tick = minutes * 60000u + seconds * 1000u + millis;
    line->text = raw.substr(static_cast<std::size_t>(consumed));
    line->raw = raw;
    return true;
}

}  // namespace

std::wstring ToWindowsPath(const std::string& unixPath)
{
    std::wstring out = L"Z:";
    for (char c : unixPath) out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

std::wstring ProgramPath()
{
    return ToWindowsPath(QS_PROGRAM_PATH);
}

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) out.push_back(static_cast<unsigned>(c) <= 0xFFu ? static_cast<char>(c) : '?');
    return out;
}

Process::~Process()
{
    if (m_pi.hProcess != nullptr) {
        if (Running()) {
            TerminateProcess(m_pi.hProcess, 99);
            WaitForSingleObject(m_pi.hProcess, 5000);
        }
        CloseHandle(m_pi.hProcess);
        CloseHandle(m_pi.hThread);
    }
}

bool Process::Start(const std::wstring& program, const std::wstring& arguments)
{
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    return CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &m_pi) != FALSE;
}

bool Process::Running() const
{
    return m_pi.hProcess != nullptr && WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT;
}

RunResult Process::Wait(DWORD timeoutMs)
{
    RunResult result;
    result.processId = m_pi.dwProcessId;
    if (m_pi.hProcess == nullptr) return result;
    if (WaitForSingleObject(m_pi.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        result.finished = true;
        GetExitCodeProcess(m_pi.hProcess, &result.exitCode);
    }
    return result;
}

RunResult RunProgram(const std::wstring& arguments, DWORD timeoutMs)
{
    Process process;
    // A start refused by a busy Wine is reported and tried once more: the tests are about the program, not
    // about CreateProcessW.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (process.Start(ProgramPath(), arguments)) return process.Wait(timeoutMs);
        std::fprintf(stderr, "CreateProcessW failed with %lu: %s\n", GetLastError(), Narrow(arguments).c_str());
        Sleep(200);
    }
    return {};
}

namespace {

struct FrameSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK MatchFrameWindow(HWND hwnd, LPARAM param)
{
    auto* search = reinterpret_cast<FrameSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[64] = {};
    wchar_t title[64] = {};
    GetClassNameW(hwnd, cls, 64);
    GetWindowTextW(hwnd, title, 64);
    if (pid == search->pid && lstrcmpW(cls, L"TrayIconWClass") == 0 && lstrcmpW(title, L"ORVA TrayIcon") == 0) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND FindFrameWindow(DWORD processId)
{
    FrameSearch search{processId, nullptr};
    EnumWindows(MatchFrameWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForFrameWindow(DWORD processId, DWORD timeoutMs)
{
    return PollUntil(timeoutMs, [processId] { return FindFrameWindow(processId); });
}

void EnableLog(bool on)
{
    UniqueRegKey key;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\KOLBA\\ORVA", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                    nullptr);
    if (on) {
        const DWORD one = 1;
        RegSetValueExW(key.get(), L"Q_SIC", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        const std::wstring path = LogPath();
        const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    } else {
        RegDeleteValueW(key.get(), L"Q_SIC");
    }
}

std::wstring LogPath()
{
    wchar_t folder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
    return std::wstring(folder) + L"\\KOLBA\\ORVA\\Q_S40IC.LOG";
}

void ResetLog()
{
    DeleteFileW(LogPath().c_str());
}

std::vector<LogLine> ReadLog()
{
    std::vector<LogLine> lines;
    std::ifstream in(LogPath().c_str(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find("\r\n", start);
        if (end == std::string::npos) end = content.size();
        LogLine line;
        if (ParseLogLine(content.substr(start, end - start), &line)) lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> LogTextsOf(DWORD processId)
{
    std::vector<std::string> texts;
    for (const auto& line : ReadLog())
        if (line.processId == processId) texts.push_back(line.text);
    return texts;
}

bool FindLogValue(DWORD processId, const std::string& name, std::string* value)
{
    const std::string prefix = name + " : ";
    for (const auto& text : LogTextsOf(processId)) {
        if (text.compare(0, prefix.size(), prefix) == 0) {
            *value = text.substr(prefix.size());
            return true;
        }
    }
    return false;
}

int CountLogLines(DWORD processId, const std::string& text)
{
    int n = 0;
    for (const auto& t : LogTextsOf(processId))
        if (t == text) ++n;
    return n;
}

bool WaitForLogLine(DWORD processId, const std::string& text, DWORD timeoutMs)
{
    return PollUntil(timeoutMs, [processId, &text] { return CountLogLines(processId, text) > 0; });
}

HWND StartRunningInstance(Process& program, const std::wstring& arguments)
{
    if (!program.Start(ProgramPath(), arguments)) return nullptr;
    if (!WaitForLogLine(program.Id(), "MainFrame.StartUp() : Result : 1", 10000)) return nullptr;
    return FindFrameWindow(program.Id());
}

std::wstring TestDriverName()
{
    return L"QS Bench Driver";
}

std::wstring KitPath(const std::wstring& file)
{
    return ToWindowsPath(QS_BUILD_DIR "/kit/") + file;
}

std::wstring ToolPath(const std::wstring& file)
{
    return ToWindowsPath(QS_BUILD_DIR "/bin/") + file;
}

std::wstring BuildPath(const std::wstring& file)
{
    return ToWindowsPath(QS_BUILD_DIR "/") + file;
}

std::wstring DriverDirectory()
{
    wchar_t dir[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &needed)) return L"";
    return std::wstring(dir) + L"\\3";
}

std::string ReadBytes(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> SplitText(const std::string& line, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(separator, start);
        parts.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

std::vector<std::string> WaitForRecordedCall(const std::wstring& callsFile, const std::string& component,
                                             DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        const std::string text = ReadBytes(callsFile);
        const std::size_t at = text.find(component + "\t");
        const std::size_t end = at == std::string::npos ? std::string::npos : text.find('\n', at);
        if (end != std::string::npos) return SplitText(text.substr(at, end - at), '\t');
        if (GetTickCount64() >= deadline) return {};
        Sleep(50);
    }
}

bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

namespace {

// Model data of the bench drivers: model "1234" with its icon enabled, the kit's libraries, English texts.
const char kBenchModelData[] =
    "[1234]\r\nTrayIconSelected=0\r\nTrayIconEnable=1\r\nTrayIconEndTime=0\r\n"
    "PrnDll=Q_SPRN.DLL\r\nBmpDll=Q_SBMP.DLL\r\nUTILITY=Q_SUTY.DLL\r\n"
    "[Language]\r\nENU=9,1\r\nARA=1,1\r\n[ENU]\r\nResDll=Q_SRESENU.DLL\r\n[ARA]\r\nResDll=Q_SRESARA.DLL\r\n";

std::string Ascii(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) out.push_back(static_cast<char>(c));
    return out;
}

}  // namespace

bool InstallBenchDriver(const BenchDriver& driver)
{
    const std::wstring dir = DriverDirectory();
    if (dir.empty()) return false;
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring base = driver.fileBase;
    std::string data = "[User Mode Printer Driver Information]\r\nSADatI=" + Ascii(base) + ".INF\r\n";
    if (!driver.helperLibrary.empty()) data += "QVAUDF01=" + Ascii(driver.helperLibrary) + "\r\n";
    std::string setup =
        "[Install]\r\nREGPATH=1,\"HKEY_LOCAL_MACHINE\\Software\\KOLBA\\ORVA\\Driver\\" + Ascii(driver.name) + "\"\r\n";
    if (!driver.modelId.empty()) setup += "REGENTER=1,\"ModelID\",\"" + Ascii(driver.modelId) + "\"\r\n";
    setup += driver.extraSetup.empty() ? std::string(
                                             "REGENTER=1,\"InstallPath\",DRIVERDIR\r\n"
                                             "REGENTER=1,\"Profile\",DRIVERDIR+\"\\QSMODEL.INI\"\r\n"
                                             "REGENTER=1,\"SMRT_VENDRA\",DRIVERDIR+\"\\Q_SINKORD.DLL\"\r\n")
                                       : driver.extraSetup;
    if (!WriteBytes(dir + L"\\" + base + L".DAT", data) || !WriteBytes(dir + L"\\" + base + L".INF", setup) ||
        !WriteBytes(dir + L"\\QSMODEL.INI", kBenchModelData))
        return false;
    // The suite's libraries sit in the installation folder, which for bench drivers is the driver folder.
    for (const wchar_t* file : {L"Q_DAUDF1.DLL", L"Q_SPRN.DLL", L"Q_SBMP.DLL", L"Q_SRESENU.DLL", L"Q_SRESARA.DLL",
                                L"Q_SINKORD.DLL", L"Q_SUTY.DLL", L"Q_S20RN1.EXE"})
        if (!CopyFileW(KitPath(file).c_str(), (dir + L"\\" + file).c_str(), FALSE)) return false;
    // The stand-in main program also stands for the driver-update program.
    if (!CopyFileW(KitPath(L"Q_S20RN1.EXE").c_str(), (dir + L"\\Q_SUPD.EXE").c_str(), FALSE)) return false;

    std::wstring name = driver.name;
    std::wstring driverPath = base + L".DLL";
    std::wstring dataFile = base + L".DAT";
    std::wstring configFile = base + L"UI.DLL";
    DRIVER_INFO_3W info = {};
    info.cVersion = 3;
    info.pName = name.data();
    info.pDriverPath = driverPath.data();
    info.pDataFile = dataFile.data();
    info.pConfigFile = configFile.data();
    return AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE*>(&info)) != FALSE;
}

bool EnsureTestDriver()
{
    return InstallBenchDriver({TestDriverName(), L"QSBENCH", L"1234", L"", ""});
}

bool AddTestPrinter(const std::wstring& printer, const std::wstring& port, const std::wstring& driverName)
{
    if (driverName == TestDriverName() && !EnsureTestDriver()) return false;
    return AddPrinterQueue(printer, port, driverName);
}

void DeleteTestPrinter(const std::wstring& printer)
{
    if (UniquePrinter handle = OpenPrinterForAdministration(printer)) DeletePrinter(handle.get());
}

bool SetPrinterDword(const std::wstring& printer, const std::wstring& name, DWORD value)
{
    const UniquePrinter handle = OpenPrinterForAdministration(printer);
    if (!handle) return false;
    return SetPrinterDataW(handle.get(), const_cast<wchar_t*>(name.c_str()), REG_DWORD, reinterpret_cast<BYTE*>(&value),
                           sizeof value) == ERROR_SUCCESS;
}

SpoolerDown::SpoolerDown(const std::wstring& program)
    : m_key(L"Software\\Wine\\AppDefaults\\" + program + L"\\DllOverrides")
{
    UniqueRegKey overrides;
    RegCreateKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, overrides.put(), nullptr);
    RegSetValueExW(overrides.get(), L"localspl", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
}

SpoolerDown::~SpoolerDown()
{
    RegDeleteKeyW(HKEY_CURRENT_USER, m_key.c_str());
}

void SpoolerDown::End()
{
    // Only the value: the loader of a running program keeps the key it opened and reads its values anew.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, m_key.c_str(), L"localspl");
}

bool SetRunValue(const std::wstring& name, const std::wstring& data)
{
    UniqueRegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    return RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RunValueExists(const std::wstring& name)
{
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
    return RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void DeleteRunValue(const std::wstring& name)
{
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, key.put()) == ERROR_SUCCESS)
        RegDeleteValueW(key.get(), name.c_str());
}

std::wstring TempFolder()
{
    wchar_t buf[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, buf);
    return buf;
}

std::wstring WriteParamFile(const std::wstring& fileName, const std::wstring& text)
{
    const std::wstring path = TempFolder() + fileName;
    UniqueKernelHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return L"";
    const std::wstring content = text + L'\0';
    DWORD written = 0;
    WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size() * sizeof(wchar_t)), &written, nullptr);
    return path;
}

bool FileExistsAt(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int CountScreenPixels(const RECT& area, COLORREF color, int tolerance)
{
    const ScreenImage image(area);
    const auto within = [tolerance](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF p = image.At(x, y);
            if (p != CLR_INVALID && within(GetRValue(p), GetRValue(color)) && within(GetGValue(p), GetGValue(color)) &&
                within(GetBValue(p), GetBValue(color)))
                ++count;
        }
    return count;
}

RECT NotificationArea()
{
    return RECT{824, 738, 1024, 768};
}

}  // namespace bench
