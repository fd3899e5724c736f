// Stand-in for the suite's main program Q_S20RN1.EXE; kitctl also installs it as the driver-update
// program Q_SUPD.EXE and the ink-ordering program Q_SORDER.EXE. Started with "/FU" and a parameter file, it
// reads the file with the program's own CommandLineInfo and shows the printer, port and model id it found.
// With QS_KIT_CALLS set it records its start instead and ends at once (see kit/README.md).
#include <windows.h>

#include <string>

#include "base/unique_handle.h"
#include "config/command_line_info.h"
#include "record/call_record.h"

namespace {

constexpr const wchar_t* kMainProgramName = L"Q_S20RN1.EXE";

std::wstring OwnFileName()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring full(path, length < MAX_PATH ? length : 0);
    return full.substr(full.rfind(L'\\') + 1);
}

// The file named by the last "/FU", as the parser takes it; empty without one.
std::wstring ParamFileOf(const wchar_t* commandLine)
{
    CommandLineScanner scanner;
    scanner.m_szCmdLine = commandLine;
    wchar_t name[kTextCapacity];
    wchar_t value[kTextCapacity];
    std::wstring file;
    for (int k = 0; scanner.GetSwitch(k, name, kTextCapacity, value, kTextCapacity) != -1; ++k)
        if (lstrcmpiW(name, L"FU") == 0) file = value;
    return file;
}

// The file's bytes as two lower-case hexadecimal digits each; empty when it cannot be read.
std::wstring FileBytesAsHex(const std::wstring& path)
{
    UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    std::wstring hex;
    BYTE block[4096];
    DWORD read = 0;
    while (ReadFile(file.get(), block, sizeof block, &read, nullptr) && read > 0) {
        for (DWORD i = 0; i < read; ++i) {
            hex += L"0123456789abcdef"[block[i] >> 4];
            hex += L"0123456789abcdef"[block[i] & 0x0F];
        }
    }
    return hex;
}

// Under its own name it stands for the main program's two windows; under another, for that program.
std::wstring Title(const std::wstring& program, const CommandLineInfo& info)
{
    std::wstring title = lstrcmpiW(program.c_str(), kMainProgramName) != 0 ? program
                         : info.m_fOptE != 0                               ? L"Monitoring Preferences"
                                                                           : L"Printer Status";
    if (!info.m_szPrinterName.empty()) title += L" - " + info.m_szPrinterName;
    return title;
}

LRESULT CALLBACK StandInWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    switch (message) {
        case WM_CREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(window, &paint);
            const auto* text = reinterpret_cast<const std::wstring*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            RECT area;
            GetClientRect(window, &area);
            InflateRect(&area, -12, -12);
            SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            if (text != nullptr)
                DrawTextW(dc, text->c_str(), static_cast<int>(text->size()), &area,
                          DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

int ShowWindowWith(HINSTANCE instance, int show, const std::wstring& title, const std::wstring& text)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = StandInWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"QsKitMainProgram";
    if (RegisterClassW(&windowClass) == 0) return 1;
    // The window reads the text it shows through its creation parameter; the text outlives the loop.
    const HWND window =
        CreateWindowExW(0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        480, 240, nullptr, nullptr, instance, const_cast<std::wstring*>(&text));
    if (window == nullptr) return 1;
    ShowWindow(window, show);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show)
{
    const std::wstring program = OwnFileName();
    // Read before parsing: the parser deletes a parameter file that no start-up value names.
    const std::wstring paramFile = ParamFileOf(commandLine);
    const std::wstring paramBytes = paramFile.empty() ? std::wstring() : FileBytesAsHex(paramFile);
    const CommandLineInfo info(commandLine);

    if (IsRecordingCalls()) {
        RecordCall({program.c_str(), commandLine, paramBytes.c_str(), info.m_szPrinterName.c_str(),
                    info.m_szPortName.c_str(), info.m_szModelID.c_str(), info.m_szDriverName.c_str(),
                    info.m_fOptE != 0 ? L"/E" : L""});
        return 0;
    }
    const std::wstring text = L"Program: " + program + L"\nPrinter: " + info.m_szPrinterName + L"\nPort: " +
                              info.m_szPortName + L"\nModel id: " + info.m_szModelID + L"\nDriver: " +
                              info.m_szDriverName + L"\nCommand line: " + commandLine;
    return ShowWindowWith(instance, show, Title(program, info), text);
}
