// The baseline of the start-up and idle benchmarks: a tray program that only creates its hidden window and adds
// an icon (image 700 of the bitmap library named on its command line), then waits for WM_CLOSE.
#include <windows.h>
#include <shellapi.h>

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

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"QsBareTray";
    RegisterClassW(&windowClass);
    const HWND window =
        CreateWindowExW(0, L"QsBareTray", L"Bare Tray", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    const HMODULE images = LoadLibraryExW(commandLine, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    g_icon.cbSize = NOTIFYICONDATAW_V2_SIZE;
    g_icon.hWnd = window;
    g_icon.uFlags = NIF_ICON | NIF_TIP;
    g_icon.hIcon = static_cast<HICON>(LoadImageW(images, MAKEINTRESOURCEW(700), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    lstrcpynW(g_icon.szTip, L"Bare Tray", 64);
    if (!Shell_NotifyIconW(NIM_ADD, &g_icon)) return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
