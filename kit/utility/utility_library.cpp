// Sample utility library: the maintenance exports the program looks up by name. Each takes the printer
// name and three 260-character wide buffers, uses the standard Windows calling convention, and returns
// when its work is done; the program calls it on a worker thread and unloads the library right after.
// The program runs only numbers 1, 2, 3 and 11; the others must exist and do nothing here.
#include <windows.h>

#include <cwchar>
#include <type_traits>

#include "contracts/utility_export.h"
#include "record/call_record.h"

namespace {

BOOL CALLBACK FindTrayWindowOfThisProcess(HWND window, LPARAM found) noexcept
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[32] = {};
    if (process != GetCurrentProcessId() || GetClassNameW(window, className, 32) == 0 ||
        std::wcscmp(className, L"TrayIconWClass") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

INT_PTR CALLBACK DialogThatEndsItself(HWND dialog, UINT message, WPARAM, LPARAM) noexcept
{
    if (message == WM_INITDIALOG) {
        SetTimer(dialog, 1, 200, nullptr);
        return TRUE;
    }
    if (message == WM_TIMER) {
        EndDialog(dialog, 7);
        return TRUE;
    }
    return FALSE;
}

// What a driver's export may do with the program's window (QS_KIT_SEND): send to it and wait for the answer,
// or show a modal dialog owned by it, which disables and enables the owner by messages sent to its thread.
void UseTrayWindow() noexcept
{
    wchar_t mode[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"QS_KIT_SEND", mode, 16);
    if (length == 0 || length >= 16) return;
    HWND window = nullptr;
    EnumWindows(FindTrayWindowOfThisProcess, reinterpret_cast<LPARAM>(&window));
    if (window == nullptr) {
        RecordCall({L"QS_KIT_SEND", L"no window"});
        return;
    }
    if (std::wcscmp(mode, L"text") == 0) {
        wchar_t text[64] = {};
        SendMessageW(window, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
        RecordCall({L"WM_GETTEXT", text});
    } else if (std::wcscmp(mode, L"dialog") == 0) {
        struct alignas(4) {
            DLGTEMPLATE head;
            WORD menu, windowClass, title;
        } const dialog = {{WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 10, 10, 120, 40}, 0, 0, 0};
        const INT_PTR result =
            DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &dialog.head, window, DialogThatEndsItself, 0);
        wchar_t text[16];
        std::swprintf(text, 16, L"%d", static_cast<int>(result));
        RecordCall({L"DialogBox", text});
    } else if (std::wcscmp(mode, L"close") == 0) {
        SendMessageW(window, WM_CLOSE, 0, 0);
        RecordCall({L"WM_CLOSE", IsWindow(window) ? L"window kept" : L"window destroyed"});
    }
}

void RunMaintenance(const wchar_t* exportName, const wchar_t* printer) noexcept
{
    RecordCall({exportName, printer});
    WaitWhileHeld();
    UseTrayWindow();
}

}  // namespace

#define UTILITY_EXPORT extern "C" __declspec(dllexport) void WINAPI
// Each export is checked against the type the program calls through: a convention that differs only
// breaks 32-bit callers, so it must fail here, at compile time.
#define PIN_EXPORT_TYPE(name) \
    static_assert(std::is_same_v<decltype(&name), UtilityExport>, #name " must match UtilityExport");
#define RUNNING_EXPORT(name)                                    \
    UTILITY_EXPORT name(LPWSTR printer, LPWSTR, LPWSTR, LPWSTR) \
    {                                                           \
        RunMaintenance(L"" #name, printer);                     \
    }                                                           \
    PIN_EXPORT_TYPE(name)
#define IDLE_EXPORT(name)                                  \
    UTILITY_EXPORT name(LPWSTR, LPWSTR, LPWSTR, LPWSTR) {} \
    PIN_EXPORT_TYPE(name)

// Run by the program (the number after " /U" in the menu command).
RUNNING_EXPORT(UtPrintNozzleTestPatternW)  // 1
RUNNING_EXPORT(UtCleanHeadW)               // 2
RUNNING_EXPORT(UtAlignGapW)                // 3
RUNNING_EXPORT(UtAutoCleanHeadW)           // 11

// Exported because the program's table names them; it never calls them.
IDLE_EXPORT(WndInkReplacementW)              // 4
IDLE_EXPORT(UtInkReplacementW)               // 5
IDLE_EXPORT(UtSetupW)                        // 6
IDLE_EXPORT(UtAbsInkRepW)                    // 7
IDLE_EXPORT(UtSetupfromOrvW)                 // 8
IDLE_EXPORT(UtAlignCutterW)                  // 9
IDLE_EXPORT(UtCleanCutterW)                  // 10
IDLE_EXPORT(UtSetupAutoCleanHeadW)           // 12
IDLE_EXPORT(WndMaintenanceTankReplacementW)  // 13
