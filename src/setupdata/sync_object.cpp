#include "setupdata/sync_object.h"

SyncObject::~SyncObject()
{
    if (m_hObject != nullptr) CloseHandle(m_hObject);
}

BOOL SyncObject::Lock(DWORD timeoutMs)
{
    return m_hObject != nullptr && WaitForSingleObject(m_hObject, timeoutMs) == WAIT_OBJECT_0;
}

BOOL SyncObject::Unlock(LONG, LONG*)
{
    return TRUE;
}

MutexObject::MutexObject() noexcept : SyncObject(CreateMutexW(nullptr, FALSE, nullptr)) {}

BOOL MutexObject::Unlock()
{
    return m_hObject != nullptr && ReleaseMutex(m_hObject);
}

ScopedLock::ScopedLock(SyncObject* object, bool lockNow)
    : m_pObject(object), m_hObject(object != nullptr ? object->Handle() : nullptr)
{
    if (lockNow && m_pObject != nullptr) m_fAcquired = m_pObject->Lock(INFINITE) != FALSE;
}

ScopedLock::~ScopedLock()
{
    if (m_fAcquired) m_pObject->Unlock();
}
