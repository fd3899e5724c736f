#include "base/named_lock.h"

UniqueMutexHold HoldMutex(HANDLE mutex, DWORD waitMs) noexcept
{
    if (mutex == nullptr) return UniqueMutexHold();
    const DWORD wait = WaitForSingleObject(mutex, waitMs);
    return UniqueMutexHold(wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED ? mutex : nullptr);
}

NamedLock::NamedLock(const wchar_t* name, DWORD waitMs) noexcept
    : m_mutex(CreateMutexW(nullptr, FALSE, name)), m_hold(HoldMutex(m_mutex.get(), waitMs))
{
}
