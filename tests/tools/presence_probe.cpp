// Runs the program's printer-presence decisions in a process of its own, so a test can run it with the spooler
// unavailable (WINEDLLOVERRIDES without the local spooler) while the printer is there.
//   presence_probe monitoring PRINTER   exit code 10 + IsMonitoringDisabled
//   presence_probe watch PRINTER        exit code = the frame's printer-removal check (1 present, 0 gone)
//   presence_probe purge                exit code 10 + PurgePrinterRecords
#include <windows.h>

#include <cwchar>

#include "base/bounded_text.h"
#include "config/printer_presence.h"
#include "config/printer_records.h"
#include "frame/main_frame.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc >= 3 && std::wcscmp(argv[1], L"monitoring") == 0) return 10 + IsMonitoringDisabled(argv[2]);
    if (argc >= 3 && std::wcscmp(argv[1], L"watch") == 0) {
        CMainFrame frame;
        if (!CopyBounded(frame.m_szPrinterName, argv[2])) return 2;
        return frame.ChkDelPrn();
    }
    if (argc >= 2 && std::wcscmp(argv[1], L"purge") == 0) return 10 + PurgePrinterRecords();
    return 99;
}
