#pragma once
// What a writer of the diagnostic log knows about a lock of the log file from its earlier lines: whether the
// lock's holder is taken as stuck, and so how long a line waits for the lock. Pure; the waits are the caller's.
#include <windows.h>

// How long a line waits for a lock before it takes the lock's holder as stuck (suspended, or hung on its disk).
inline constexpr DWORD kLogLockWaitMs = 2000;
// How long a line waits for a lock whose holder is taken as stuck.
inline constexpr DWORD kStalledLogLockWaitMs = 20;

class LogLockWatch {
public:
    DWORD WaitMs() const noexcept { return m_stalled ? kStalledLogLockWaitMs : kLogLockWaitMs; }
    bool Stalled() const noexcept { return m_stalled; }
    // The outcome of a wait; turns: how often the lock was taken, as read before the wait.
    void Waited(bool got, long /*turns*/) noexcept { m_stalled = !got; }
    // A line without the lock goes beside it.
    bool MayGoBeside(long /*turns*/) noexcept { return true; }

private:
    bool m_stalled = false;
};
