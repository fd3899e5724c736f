#pragma once
// A lock shared by the processes of one session through a named mutex. An owner that ended without
// releasing it leaves it abandoned, which counts as taken. A lock that cannot be had in time is done without
// rather than blocking the program for good; Owned() tells which happened.
#include <windows.h>

#include "base/unique_handle.h"

class NamedLock {
public:
    NamedLock(const wchar_t* name, DWORD waitMs) noexcept;
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    bool Owned() const noexcept { return m_owned; }

private:
    UniqueKernelHandle m_mutex;
    bool m_owned = false;
};
