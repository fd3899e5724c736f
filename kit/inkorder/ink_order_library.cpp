// Sample ink-ordering library: the program calls its one export when a printer has been removed, so the
// library can forget the printer. C calling convention; the result is only written to the program's log.
#include <windows.h>

#include <type_traits>

#include "contracts/ink_order_export.h"
#include "record/call_record.h"

extern "C" __declspec(dllexport) int __cdecl FY07VendraCloseExW(const wchar_t* printer)
{
    RecordCall({L"FY07VendraCloseExW", printer});
    return 0;
}
// A convention that differs only breaks 32-bit callers, so it must fail here, at compile time.
static_assert(std::is_same_v<decltype(&FY07VendraCloseExW), InkOrderCloseExport>,
              "FY07VendraCloseExW must match InkOrderCloseExport");
