#include "utility/uty_call.h"

#include <cwchar>

#include "base/diagnostic_log.h"
#include "base/library_load.h"
#include "base/named_lock.h"
#include "base/security_text.h"
#include "config/profile.h"
#include "contracts/utility_export.h"
#include "utility/uty_command.h"

namespace {

DWORD WINAPI UtyCallThread(void* runner) noexcept
{
    static_cast<CUtyCall*>(runner)->UtyCallMain();
    return 0;
}

bool TryTake(HANDLE semaphore) noexcept
{
    return WaitForSingleObject(semaphore, 0) == WAIT_OBJECT_0;
}

// Waits for the object on the user-interface thread. Messages that other threads or processes send to this
// thread's windows are answered meanwhile (a sender waiting for the answer while this thread waits for it would
// never end); posted messages and input stay queued for the message loop. False when the wait failed.
bool WaitAnsweringSentMessages(HANDLE object) noexcept
{
    for (;;) {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // answers what was sent so far
        const DWORD result = MsgWaitForMultipleObjectsEx(1, &object, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0) return true;
        if (result != WAIT_OBJECT_0 + 1) return false;
    }
}

// Every user of the machine may wait for the machine-wide lock and let it go; only the system, administrators and
// the lock's owner (the user whose copy created it) may do more with it.
// The rights are given as the mutex's own (0x1f0001: MUTEX_ALL_ACCESS), so the DACL reads back as it was written.
constexpr const wchar_t* kMachineLockSecurity = L"D:(A;;0x00100001;;;AU)(A;;0x001f0001;;;SY)(A;;0x001f0001;;;BA)";
constexpr DWORD kMachineLockAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// Creates the machine-wide lock, or opens it when another session made it; ERROR_SUCCESS or why not.
DWORD CreateMachineLock(const wchar_t* name, UniqueKernelHandle& lock) noexcept
{
    DWORD error = ERROR_SUCCESS;
    const UniqueHandle<LocalMemTraits> descriptor = SecurityFromText(kMachineLockSecurity, &error);
    if (!descriptor) return error;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
    // Only the rights every user has are asked for, so that another user's lock opens too.
    lock.reset(CreateMutexExW(&attributes, name, 0, kMachineLockAccess));
    return lock ? ERROR_SUCCESS : GetLastError();
}

// In session 0 the names of the session are the machine's: the lock would be the session's semaphore's name.
bool SessionNamesAreTheMachines() noexcept
{
    DWORD session = 0;
    return ProcessIdToSessionId(GetCurrentProcessId(), &session) && session == 0;
}

bool IsEmpty(const wchar_t* text) noexcept
{
    return text == nullptr || text[0] == L'\0';
}

}  // namespace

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
    if (m_hThread) WaitForSingleObject(m_hThread.get(), INFINITE);
    EndClosing();
}

void CUtyCall::WorkerGivesUnitBack() noexcept
{
    m_fWorkerRuns = false;  // first: a start that then finds the unit free finds the worker done too
    ReleaseSemaphore(m_hSemaphore.get(), 1, nullptr);
}

BOOL CUtyCall::IsUtyCallMenu(const wchar_t* driver, const wchar_t* printer, const wchar_t* modelId,
                             const wchar_t* command)
{
    return IsUtyCallMenu(driver, SetupDataSource::OfPrinter(printer), modelId, command);
}

BOOL CUtyCall::IsUtyCallMenu(const wchar_t* driver, const SetupDataSource& setupData, const wchar_t* modelId,
                             const wchar_t* command)
{
    WriteLog(L"CUtyCall::IsUtyCallMenu");
    if (IsEmpty(driver) || IsEmpty(modelId) || IsEmpty(command)) return FALSE;
    wchar_t keyPath[kTextCapacity];
    if (!JoinBounded(keyPath, kDriverKeyPrefix, driver)) return FALSE;
    const WideString datName = setupData.Value(keyPath, L"Profile");
    WriteLogStr(L"CUtyCall::IsUtyCallMenu : csDatName", datName.c_str());
    if (datName.empty() || datName.size() >= kTextCapacity) return FALSE;
    wchar_t utility[kTextCapacity] = {};
    GetPrivateProfileStringW(modelId, L"UTILITY", L"", utility, kTextCapacity, datName.c_str());
    if (utility[0] == L'\0') return FALSE;
    return std::wcsstr(command, utility) != nullptr ? TRUE : FALSE;
}

void CUtyCall::StartUtyCall(const wchar_t* printer, const wchar_t* command)
{
    WriteLog(L"CUtyCall::StartUtyCall");
    wchar_t name[kTextCapacity];
    if (!BuildUtySemaphoreName(printer, name, kTextCapacity)) {
        WriteLogStr(L"Semaphore name too long", printer != nullptr ? printer : L"");
        return;
    }
    WriteLogStr(L"Semaphore name", name);
    if (m_fClosing) return;
    if (!m_hSemaphore) {
        m_hSemaphore.reset(CreateSemaphoreW(nullptr, 1, 1, name));
        if (!m_hSemaphore) return;
    }
    if (!TryTake(m_hSemaphore.get())) return;  // one runs already, here or in another process
    // Given back on every early return, unless it is handed over to a worker.
    UniqueSemaphoreUnit unit(m_hSemaphore.get());
    // A semaphore created elsewhere with more units lets a second start take one while this runner's worker
    // still reads the path and number that the start would overwrite.
    if (m_fWorkerRuns) {
        WriteLog(L"Utility executing");
        return;
    }

    if (!CopyBounded(m_szPrinter, printer)) return;
    if (ParseUtyCommand(command, m_szDllPath, kTextCapacity, &m_nFunction) != UtyCommandResult::Ok) return;
    OpenMachineLock(printer);
    m_fWorkerRuns = true;
    HANDLE thread = CreateThread(nullptr, 0, UtyCallThread, this, 0, nullptr);
    if (thread == nullptr) {
        m_fWorkerRuns = false;
        return;
    }
    (void)unit.release();  // the worker gives it back (WorkerGivesUnitBack)
    m_hThread.reset(thread);
}

void CUtyCall::OpenMachineLock(const wchar_t* printer) noexcept
{
    if (m_hMachineLock || SessionNamesAreTheMachines()) return;
    wchar_t name[kTextCapacity];
    if (!BuildMachineUtyLockName(printer, name, kTextCapacity)) {
        WriteLogNum(L"Machine-wide lock not opened", ERROR_BUFFER_OVERFLOW);
        return;
    }
    WriteLogStr(L"Machine-wide lock name", name);
    const DWORD fault = CreateMachineLock(name, m_hMachineLock);
    // Squatted by another kind of object, or by one this user may not use: the session's semaphore alone.
    if (fault != ERROR_SUCCESS) WriteLogNum(L"Machine-wide lock not opened", static_cast<int>(fault));
}

void CUtyCall::UtyCallMain() noexcept
{
    WriteLog(L"CUtyCall::UtyCallMain");
    // This thread owns the machine-wide lock while the function runs, and lets it go before the session's unit,
    // so that a start in this session which finds that unit free finds the lock free too. A mutex is owned by a
    // thread, so the worker, not the start, takes it; another session's function drops the choice here.
    UniqueMutexHold machine;
    if (m_hMachineLock) {
        machine = HoldMutex(m_hMachineLock.get(), 0);
        if (!machine) {
            WorkerGivesUnitBack();
            WriteLog(L"Utility executing in another session");
            return;
        }
    }
    UniqueModule library(LoadDriverLibrary(m_szDllPath));
    if (!library) {
        machine.reset();
        WorkerGivesUnitBack();
        WriteLog(L"Error LoadLibrary");
        return;
    }
    const UtilityExportRow* row = FindUtilityExport(m_nFunction);
    if (row != nullptr && row->run) {
        const auto function =
            reinterpret_cast<UtilityExport>(reinterpret_cast<void*>(GetProcAddress(library.get(), row->exportName)));
        if (function != nullptr) {
            WriteLog(row->enterLog);
            function(m_szPrinter, m_szArg2, m_szArg3, m_szArg4);
            WriteLog(row->exitLog);
        }
    } else {
        WriteLog(L"default");
    }
    library.reset();
    machine.reset();
    WorkerGivesUnitBack();
    WriteLog(L"Exit CUtyCall::UtyCallMain");
}

BOOL CUtyCall::CheckUtyCall(int wait)
{
    WriteLog(L"CUtyCall::CheckUtyCall");
    if (wait == 1) m_fClosing = true;
    if (!m_hSemaphore) return TRUE;  // no function was ever started here
    if (wait == 1) {
        if (m_closingUnit) return TRUE;
        if (WaitAnsweringSentMessages(m_hSemaphore.get())) m_closingUnit.reset(m_hSemaphore.get());
        // The worker gives the unit back just before it ends; its last line belongs before the clean-up. With
        // a semaphore of more units the unit just taken may not even be the worker's.
        if (m_hThread) WaitAnsweringSentMessages(m_hThread.get());
        return TRUE;
    }
    if (m_closingUnit) {  // the close's own unit: no function runs, the clean-up's checks go on
        WriteLog(L"Utility not executing");
        return TRUE;
    }
    if (m_fWorkerRuns || !TryTake(m_hSemaphore.get())) {
        WriteLog(L"Utility executing");
        return FALSE;
    }
    ReleaseSemaphore(m_hSemaphore.get(), 1, nullptr);
    WriteLog(L"Utility not executing");
    return TRUE;
}

void CUtyCall::EndClosing() noexcept
{
    m_closingUnit.reset();
}
