#pragma once
// A lock shared by the processes of one session through a named mutex. An owner that ended without
// releasing it leaves it abandoned, which counts as taken. A lock that cannot be had in time is done without
// rather than blocking the program for good; Owned() tells which happened.
#include <windows.h>

#include "base/unique_handle.h"

// Waits up to waitMs for the mutex and holds it; empty when it did not come in time or there is no mutex. An
// abandoned mutex counts as taken.
[[nodiscard]] UniqueMutexHold HoldMutex(HANDLE mutex, DWORD waitMs) noexcept;

class NamedLock {
public:
    NamedLock(const wchar_t* name, DWORD waitMs) noexcept;
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    bool Owned() const noexcept { return static_cast<bool>(m_hold); }

private:
    UniqueKernelHandle m_mutex;
    UniqueMutexHold m_hold;  // after the mutex: given back before the mutex is closed
};
