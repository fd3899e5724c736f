#pragma once
// Runs one maintenance export of the driver's utility library on a worker thread, one at a time per printer:
// a named semaphore per printer, shared with every process of the session that uses the same name, says that one
// runs. While a function runs its worker also owns a machine-wide lock of the printer, which the runners of every
// session and user open, so two users of one machine never run functions on one printer at once. That lock is a
// mutex: one whose owner ended without letting it go (a logoff in the middle of a cleaning) is abandoned and taken
// by the next, where a lost unit of a semaphore would keep every user of the machine from the printer's functions.
// This runner never has more than one worker, whatever count the process that created the semaphore gave it.
#include <windows.h>

#include <atomic>

#include "base/bounded_text.h"
#include "base/unique_handle.h"
#include "setupdata/setup_data_source.h"

class CUtyCall {
public:
    CUtyCall() noexcept;
    // Waits for a worker of this runner that still runs (it works on this object's buffers), and gives back a
    // unit the close still holds.
    ~CUtyCall();
    CUtyCall(const CUtyCall&) = delete;
    CUtyCall& operator=(const CUtyCall&) = delete;

    BOOL IsUtyCallMenu(const wchar_t* driver, const wchar_t* printer, const wchar_t* modelId, const wchar_t* command);
    // The same with the printer's setup data already resolved: the model data file is its "Profile".
    BOOL IsUtyCallMenu(const wchar_t* driver, const SetupDataSource& setupData, const wchar_t* modelId,
                       const wchar_t* command);
    // Refused (dropped, not queued) while a function runs, here, in another process or in another session, and
    // once the close has begun (another session's function is found by the worker, which then ends at once). Where
    // the machine-wide lock cannot be opened, the session's semaphore alone decides.
    void StartUtyCall(const wchar_t* printer, const wchar_t* command);
    // 0: TRUE when no function runs; the unit the close holds is none. 1: the close begins: no start from now
    // on; waits until a running function has ended, answering meanwhile only the messages that other threads
    // send to this thread's windows (the running export may send to the frame window, or own a dialog by it),
    // and keeps the unit until EndClosing.
    BOOL CheckUtyCall(int wait);
    // Gives back the unit the close took, once the clean-up is done: a unit is not returned when its process
    // ends, and every other holder of the name would see a function running for good.
    void EndClosing() noexcept;
    bool IsClosing() const noexcept { return m_fClosing; }
    void UtyCallMain() noexcept;

    wchar_t m_szArg3[kTextCapacity];
    wchar_t m_szArg4[kTextCapacity];
    wchar_t m_szPrinter[kTextCapacity];
    wchar_t m_szArg2[kTextCapacity];
    wchar_t m_szDllPath[kTextCapacity];
    int m_nFunction = 0;
    UniqueKernelHandle m_hSemaphore;
    // The machine-wide lock; null until a start could open it (tried again at every start until then). Set only
    // while no worker runs.
    UniqueKernelHandle m_hMachineLock;
    // The last worker started; kept (the one before is closed) so that only one handle is ever held.
    UniqueKernelHandle m_hThread;
    // This runner's worker holds a unit: from the start until the worker gives the unit back, after which it
    // reads none of the runner's buffers any more.
    std::atomic<bool> m_fWorkerRuns{false};
    bool m_fClosing = false;  // set by the close's wait, never cleared
    // The unit the close's wait took, until EndClosing gives it back; after the semaphore, so it is given back
    // before the semaphore is closed.
    UniqueSemaphoreUnit m_closingUnit;

private:
    void WorkerGivesUnitBack() noexcept;
    // Opens the machine-wide lock for a start when it is not open yet. Without it (it cannot be opened, or this
    // session's names are the machine's) the session's semaphore alone decides.
    void OpenMachineLock(const wchar_t* printer) noexcept;
};
