// Console helper for scripts.
//   trayctl start PROGRAM   starts PROGRAM with the exact command line in QS_CMDLINE (a Unix shell cannot
//                           hand quoted switch values through wine's argument quoting) and does not wait
//   trayctl close           asks every running tray instance to close (WM_CLOSE to each "TrayIconWClass" /
//                           "ORVA TrayIcon" window) and waits up to 10 s for them to go
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

int CloseAll(bool post)
{
    int found = 0;
    HWND hwnd = nullptr;
    while ((hwnd = FindWindowExW(nullptr, hwnd, L"TrayIconWClass", L"ORVA TrayIcon")) != nullptr) {
        ++found;
        if (post) PostMessageW(hwnd, WM_CLOSE, 0, 0);
    }
    return found;
}

int Start(const wchar_t* program)
{
    wchar_t arguments[4096] = {};
    const DWORD n = GetEnvironmentVariableW(L"QS_CMDLINE", arguments, 4096);
    if (n >= 4096) {
        std::fputs("trayctl: QS_CMDLINE is too long\n", stderr);
        return 1;
    }
    static wchar_t commandLine[8192];
    _snwprintf(commandLine, 8192, L"\"%ls\" %ls", program, arguments);
    commandLine[8191] = L'\0';
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "trayctl: cannot start %ls (error %lu)\n", program, GetLastError());
        return 1;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && std::wcscmp(argv[1], L"start") == 0) return Start(argv[2]);
    if (argc != 2 || std::wcscmp(argv[1], L"close") != 0) {
        std::fputs("usage: trayctl start PROGRAM | trayctl close\n", stderr);
        return 2;
    }
    const int asked = CloseAll(true);
    for (int i = 0; i < 200 && CloseAll(false) > 0; ++i) Sleep(50);
    const int left = CloseAll(false);
    std::printf("trayctl: asked %d tray instance(s) to close, %d still running\n", asked, left);
    return left == 0 ? 0 : 1;
}
