// Sample utility library: the maintenance exports the program looks up by name. Each takes the printer
// name and three 260-character wide buffers, uses the standard Windows calling convention, and returns
// when its work is done; the program calls it on a worker thread and unloads the library right after.
// The program runs only numbers 1, 2, 3 and 11; the others must exist and do nothing here.
#include <windows.h>

#include <type_traits>

#include "record/call_record.h"
#include "utility/utility_export.h"

namespace {

void RunMaintenance(const wchar_t* exportName, const wchar_t* printer) noexcept
{
    RecordCall({exportName, printer});
    WaitWhileHeld();
}

}  // namespace

#define UTILITY_EXPORT extern "C" __declspec(dllexport) void WINAPI
// Each export is checked against the type the program calls through: a convention that differs only
// breaks 32-bit callers, so it must fail here, at compile time.
#define PIN_EXPORT_TYPE(name) \
    static_assert(std::is_same_v<decltype(&name), UtilityExport>, #name " must match UtilityExport");
#define RUNNING_EXPORT(name)                                                                               \
    UTILITY_EXPORT name(LPWSTR printer, LPWSTR, LPWSTR, LPWSTR) { RunMaintenance(L"" #name, printer); } \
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
