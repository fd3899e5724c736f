// The baseline of the start-up and idle benchmarks: a tray program that only creates its hidden window and adds
// an icon (image 700 of the bitmap library named on its command line), then waits for WM_CLOSE. The moment its
// wWinMain began is left for the benchmark (bare_tray_start.h), so its own time can be told from Wine's
// process start. With "/spooler " before the library it first opens the print server once, as every start of
// the program must: what the system's spooler client costs a process is then on both sides.
#include <windows.h>
#include <shellapi.h>
#include <winspool.h>

#include <cstring>
#include <cwchar>
#include <iterator>

#include "bare_tray_start.h"
#include "base/unique_handle.h"

namespace {

NOTIFYICONDATAW g_icon = {};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        Shell_NotifyIconW(NIM_DELETE, &g_icon);
        PostQuitMessage(0);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The start moment in a mapping named by the process id; the mapping lives as long as the process.
UniqueKernelHandle PublishStart(LARGE_INTEGER started)
{
    UniqueKernelHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                  sizeof started.QuadPart,
                                                  BareTrayStartName(GetCurrentProcessId()).c_str()));
    if (!mapping) return mapping;
    const UniqueMapView view(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, sizeof started.QuadPart));
    if (view) std::memcpy(view.get(), &started.QuadPart, sizeof started.QuadPart);
    return mapping;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int)
{
    LARGE_INTEGER started;
    QueryPerformanceCounter(&started);  // first: what follows is this program's own start-up
    const UniqueKernelHandle published = PublishStart(started);

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"QsBareTray";
    RegisterClassW(&windowClass);
    const HWND window =
        CreateWindowExW(0, L"QsBareTray", L"Bare Tray", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    constexpr wchar_t kSpoolerSwitch[] = L"/spooler ";
    constexpr int kSwitchLength = static_cast<int>(std::size(kSpoolerSwitch)) - 1;
    UniqueModule spooler;
    if (std::wcsncmp(commandLine, kSpoolerSwitch, kSwitchLength) == 0) {
        commandLine += kSwitchLength;
        // Loaded only here, so the plain baseline does not carry the spooler client in its imports.
        using OpenPrinterFn = BOOL(WINAPI*)(LPWSTR, LPHANDLE, LPPRINTER_DEFAULTSW);
        using ClosePrinterFn = BOOL(WINAPI*)(HANDLE);
        spooler.reset(LoadLibraryW(L"winspool.drv"));
        const auto open =
            reinterpret_cast<OpenPrinterFn>(reinterpret_cast<void*>(GetProcAddress(spooler.get(), "OpenPrinterW")));
        const auto close =
            reinterpret_cast<ClosePrinterFn>(reinterpret_cast<void*>(GetProcAddress(spooler.get(), "ClosePrinter")));
        HANDLE server = nullptr;
        if (open != nullptr && close != nullptr && open(nullptr, &server, nullptr)) close(server);
    }
    const UniqueModule images(LoadLibraryExW(commandLine, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    const UniqueIcon icon(
        static_cast<HICON>(LoadImageW(images.get(), MAKEINTRESOURCEW(700), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR)));
    g_icon.cbSize = NOTIFYICONDATAW_V2_SIZE;
    g_icon.hWnd = window;
    g_icon.uFlags = NIF_ICON | NIF_TIP;
    g_icon.hIcon = icon.get();
    lstrcpynW(g_icon.szTip, L"Bare Tray", 64);
    if (!Shell_NotifyIconW(NIM_ADD, &g_icon)) return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
