#pragma once
// Runs one maintenance export of the driver's utility library on a worker thread, one at a time per printer:
// a named semaphore per printer, shared with every process that uses the same name, says that one runs.
#include <windows.h>

#include "base/bounded_text.h"
#include "base/unique_handle.h"

class CUtyCall {
public:
    CUtyCall() noexcept;
    // Waits for a worker of this runner that still runs: it works on this object's buffers.
    ~CUtyCall();
    CUtyCall(const CUtyCall&) = delete;
    CUtyCall& operator=(const CUtyCall&) = delete;

    BOOL IsUtyCallMenu(const wchar_t* driver, const wchar_t* printer, const wchar_t* modelId, const wchar_t* command);
    void StartUtyCall(const wchar_t* printer, const wchar_t* command);
    // 0: TRUE when no function runs. 1: waits until the running one has ended and keeps the unit.
    BOOL CheckUtyCall(int wait);
    void UtyCallMain() noexcept;

    wchar_t m_szArg3[kTextCapacity];
    wchar_t m_szArg4[kTextCapacity];
    wchar_t m_szPrinter[kTextCapacity];
    wchar_t m_szArg2[kTextCapacity];
    wchar_t m_szDllPath[kTextCapacity];
    int m_nFunction = 0;
    UniqueKernelHandle m_hSemaphore;
    // The last worker started; kept (the one before is closed) so that only one handle is ever held.
    UniqueKernelHandle m_hThread;
};
