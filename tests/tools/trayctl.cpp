// Console helper for scripts.
//   trayctl start PROGRAM   starts PROGRAM with the exact command line in QS_CMDLINE (a Unix shell cannot
//                           hand quoted switch values through wine's argument quoting) and does not wait
//   trayctl close           asks every running tray instance to close (WM_CLOSE to each "TrayIconWClass" /
//                           "ORVA TrayIcon" window) and waits up to 10 s for them to go
//   trayctl wait-menu       waits up to 10 s until a popup menu is shown
//   trayctl choose N        presses Down N times in the shown popup menu, then Return (N = 1 is the first item)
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

HWND ShownMenu()
{
    HWND menu = nullptr;
    while ((menu = FindWindowExW(nullptr, menu, L"#32768", nullptr)) != nullptr)
        if (IsWindowVisible(menu)) return menu;
    return nullptr;
}

HWND WaitForMenu()
{
    for (int i = 0; i < 200; ++i) {
        if (HWND menu = ShownMenu()) return menu;
        Sleep(50);
    }
    std::fputs("trayctl: no popup menu is shown\n", stderr);
    return nullptr;
}

// Keys are posted to the menu window itself, so the choice does not depend on which window has the focus.
int Choose(const wchar_t* count)
{
    const long downs = std::wcstol(count, nullptr, 10);
    HWND menu = WaitForMenu();
    if (menu == nullptr || downs < 1 || downs > 100) return 1;
    for (long i = 0; i < downs; ++i) {
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        Sleep(200);
    }
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && std::wcscmp(argv[1], L"start") == 0) return Start(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"choose") == 0) return Choose(argv[2]);
    if (argc == 2 && std::wcscmp(argv[1], L"wait-menu") == 0) return WaitForMenu() != nullptr ? 0 : 1;
    if (argc != 2 || std::wcscmp(argv[1], L"close") != 0) {
        std::fputs("usage: trayctl start PROGRAM | close | wait-menu | choose N\n", stderr);
        return 2;
    }
    const int asked = CloseAll(true);
    for (int i = 0; i < 200 && CloseAll(false) > 0; ++i) Sleep(50);
    const int left = CloseAll(false);
    std::printf("trayctl: asked %d tray instance(s) to close, %d still running\n", asked, left);
    return left == 0 ? 0 : 1;
}
