#include "utility/uty_call.h"

#include <cwchar>

#include "app/diagnostic_log.h"

CUtyCall::CUtyCall() noexcept
{
    std::wmemset(m_szArg3, 0, kTextCapacity);
    std::wmemset(m_szArg4, 0, kTextCapacity);
    std::wmemset(m_szPrinter, 0, kTextCapacity);
    std::wmemset(m_szArg2, 0, kTextCapacity);
    std::wmemset(m_szDllPath, 0, kTextCapacity);
}

CUtyCall::~CUtyCall()
{
    if (m_hSemaphore != nullptr) CloseHandle(m_hSemaphore);
    if (m_hThread != nullptr) CloseHandle(m_hThread);
}

// Placeholder until the maintenance runner is built: no utility item is recognised and nothing runs.
BOOL CUtyCall::IsUtyCallMenu(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*)
{
    WriteLog(L"CUtyCall::IsUtyCallMenu");
    return FALSE;
}

void CUtyCall::StartUtyCall(const wchar_t*, const wchar_t*) {}

BOOL CUtyCall::CheckUtyCall(int)
{
    return TRUE;
}

void CUtyCall::UtyCallMain() {}
