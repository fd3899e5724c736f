#pragma once
// Kernel synchronisation objects with scoped locking.
#include <windows.h>

class SyncObject {
public:
    explicit SyncObject(HANDLE handle) noexcept : m_hObject(handle) {}
    virtual ~SyncObject();
    SyncObject(const SyncObject&) = delete;
    SyncObject& operator=(const SyncObject&) = delete;

    virtual BOOL Lock(DWORD timeoutMs);
    virtual BOOL Unlock(LONG count, LONG* previousCount);
    virtual BOOL Unlock() = 0;

    HANDLE Handle() const noexcept { return m_hObject; }

protected:
    HANDLE m_hObject;
};

class MutexObject : public SyncObject {
public:
    // Unnamed, not initially owned; Handle() is null when it could not be created.
    MutexObject() noexcept;
    BOOL Unlock() override;
    using SyncObject::Unlock;
};

class ScopedLock {
public:
    // A null object locks nothing.
    ScopedLock(SyncObject* object, bool lockNow);
    virtual ~ScopedLock();
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    bool Locked() const noexcept { return m_fAcquired; }

private:
    SyncObject* m_pObject;
    HANDLE m_hObject;
    bool m_fAcquired = false;
};
