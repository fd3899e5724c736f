// Q_S40RPT.EXE "Printer name": prints what Q_S40IC.EXE would find on this machine for the printer, for support
// staff to paste into a ticket. Changes nothing. Exit code 0 printer found, 1 not found, 2 usage, 3 no memory.
#include <windows.h>

#include <new>
#include <string>

#include "report/support_report.h"
#include "setupdata/setup_data_cache.h"

namespace {

constexpr int kExitFound = 0;
constexpr int kExitNotFound = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoMemory = 3;

// A console gets the text as it is; a file or pipe gets UTF-8, so any printer name survives the ticket.
bool WriteText(DWORD stream, const WideString& text)
{
    const HANDLE out = GetStdHandle(stream);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) {
        for (std::size_t done = 0; done < text.size();) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(text.size() - done < 4096 ? text.size() - done : 4096);
            if (!WriteConsoleW(out, text.data() + done, chunk, &written, nullptr) || written == 0) return false;
            done += written;
        }
        return true;
    }
    if (text.empty()) return true;
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return false;
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr, nullptr);
    for (std::size_t done = 0; done < utf8.size();) {
        DWORD written = 0;
        if (!WriteFile(out, utf8.data() + done, static_cast<DWORD>(utf8.size() - done), &written, nullptr) ||
            written == 0)
            return false;
        done += written;
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    try {
        if (argc != 2 || argv[1][0] == L'\0') {
            WriteText(STD_ERROR_HANDLE,
                      L"Usage: Q_S40RPT.EXE \"Printer name\"\r\n"
                      L"Prints what Q_S40IC.EXE finds on this machine for the printer; "
                      L"changes nothing.\r\n");
            return kExitUsage;
        }
        ReportLines lines;
        bool found = false;
        {
            // One operation: the spooler is asked about the printer's driver files once.
            const SetupDataOperation operation;
            found = GatherSupportReport(argv[1], lines);
        }
        WriteText(STD_OUTPUT_HANDLE, lines.Text());
        return found ? kExitFound : kExitNotFound;
    } catch (const std::bad_alloc&) {
        WriteText(STD_ERROR_HANDLE, L"Not enough memory for the report.\r\n");
        return kExitNoMemory;
    }
}
