#pragma once
// Runs one maintenance export of the driver's utility library on a worker thread, one at a time per printer.
#include <windows.h>

#include "base/bounded_text.h"

class CUtyCall {
public:
    CUtyCall() noexcept;
    ~CUtyCall();
    CUtyCall(const CUtyCall&) = delete;
    CUtyCall& operator=(const CUtyCall&) = delete;

    BOOL IsUtyCallMenu(const wchar_t* driver, const wchar_t* printer, const wchar_t* modelId, const wchar_t* command);
    void StartUtyCall(const wchar_t* printer, const wchar_t* command);
    BOOL CheckUtyCall(int wait);
    void UtyCallMain();

    wchar_t m_szArg3[kTextCapacity];
    wchar_t m_szArg4[kTextCapacity];
    wchar_t m_szPrinter[kTextCapacity];
    wchar_t m_szArg2[kTextCapacity];
    wchar_t m_szDllPath[kTextCapacity];
    int m_nFunction = 0;
    HANDLE m_hSemaphore = nullptr;
    HANDLE m_hThread = nullptr;
};
