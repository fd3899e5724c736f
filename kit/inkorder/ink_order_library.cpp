// Sample ink-ordering library: the program calls its one export when a printer has been removed, so the
// library can forget the printer. C calling convention; the result is only written to the program's log.
#include <windows.h>

#include "record/call_record.h"

extern "C" __declspec(dllexport) int __cdecl FY07VendraCloseExW(const wchar_t* printer)
{
    RecordCall({L"FY07VendraCloseExW", printer});
    return 0;
}
