#include "base/named_lock.h"

NamedLock::NamedLock(const wchar_t* name, DWORD waitMs) noexcept : m_mutex(CreateMutexW(nullptr, FALSE, name))
{
    if (!m_mutex) return;
    const DWORD wait = WaitForSingleObject(m_mutex.get(), waitMs);
    m_owned = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

NamedLock::~NamedLock()
{
    if (m_owned) ReleaseMutex(m_mutex.get());
}
