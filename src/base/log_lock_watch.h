#pragma once
// What a writer of the diagnostic log knows about a lock of the log file from its earlier lines: whether the
// lock's holder is taken as stuck, and so whether and how long a line waits for the lock. Pure; the waits and
// the clock are the caller's.
#include <windows.h>

// How long a line waits for a lock before it takes the lock's holder as stuck (suspended, or hung on its disk).
inline constexpr DWORD kLogLockWaitMs = 2000;
// How often a line looks whether a lock whose holder is taken as stuck has come free.
inline constexpr DWORD kStuckLockLookMs = 1000;

class LogLockWatch {
public:
    // Whether a line starting at the tick `now` asks for the lock: always, but while its holder is taken as stuck
    // only once in a while.
    bool Asks(DWORD now) const noexcept { return !m_stalled || now - m_askedAt >= kStuckLockLookMs; }
    // A lock whose holder is taken as stuck is not waited for: a line only sees whether it is free now.
    DWORD WaitMs() const noexcept { return m_stalled ? 0 : kLogLockWaitMs; }
    // The outcome of a wait that ended at the tick `now`; turns: how often the lock was taken, as read before
    // the wait. A wait that ran out takes the holder as stuck from those turns on.
    void Waited(bool got, long turns, DWORD now) noexcept
    {
        m_askedAt = now;
        if (got) {
            m_stalled = false;
        } else if (!m_stalled) {
            m_stalled = true;
            m_turnsAtStall = turns;
        }
    }
    // For a line without the lock, with the lock's turns read after its wait: true while nobody has had the lock
    // since it stalled (the stuck holder still has it), and the line goes beside it; false once it changed hands:
    // its holder is back and the lock only busy, so the line waits for it.
    bool MayGoBeside(long turns) noexcept
    {
        if (m_stalled && turns == m_turnsAtStall) return true;
        m_stalled = false;
        return false;
    }

private:
    bool m_stalled = false;
    long m_turnsAtStall = 0;
    DWORD m_askedAt = 0;
};
