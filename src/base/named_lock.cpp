#include "base/named_lock.h"

NamedLock::NamedLock(const wchar_t* name, DWORD waitMs) noexcept : m_mutex(CreateMutexW(nullptr, FALSE, name))
{
    if (!m_mutex) return;
    const DWORD wait = WaitForSingleObject(m_mutex.get(), waitMs);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) m_hold.reset(m_mutex.get());
}
