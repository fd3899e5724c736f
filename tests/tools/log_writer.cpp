// Writes numbered lines through the program's own log writer, for the test that runs several writer
// processes against one log file at once. Usage: log_writer LOGFILE COUNT START-EVENT
// Waits for the named event (so all writers start together), then writes COUNT lines "seq : N".
#include <windows.h>

#include <cwchar>

#include "base/diagnostic_log.h"
#include "base/unique_handle.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) return 2;
    if (InitLog(argv[1], L"Q_SIC") != 1) return 3;
    UniqueKernelHandle start(OpenEventW(SYNCHRONIZE, FALSE, argv[3]));
    if (start) WaitForSingleObject(start.get(), 30000);
    const long count = std::wcstol(argv[2], nullptr, 10);
    int failures = 0;
    for (long i = 0; i < count; ++i)
        if (WriteLogNum(L"seq", static_cast<int>(i)) != 1) ++failures;
    return failures == 0 ? 0 : 1;
}
