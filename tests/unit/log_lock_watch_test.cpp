// What a writer of the log makes of its waits for a lock of the log file.
#include <gtest/gtest.h>

#include "base/log_lock_watch.h"

TEST(LogLockWatch, AStuckHolderIsNotWaitedForUntilTheLockChangesHands)
{
    // One writer's lines, one after another: each waits for the lock as the watch says, then reports what it got
    // (with the lock's turns read before the wait) or, without the lock, asks whether it may go beside it (with
    // the turns read after it counted itself beside).
    enum Step { Wait, Beside };
    struct Row {
        const char* what;
        Step step;
        bool got;          // Wait: the wait's outcome
        long turns;        // the lock's turns the line read
        bool mayGoBeside;  // Beside: the answer
        DWORD nextWaitMs;  // what the watch says for the next wait
    };
    const Row rows[] = {
        {"the lock came in time", Wait, true, 3, false, kLogLockWaitMs},
        {"the wait ran out: its holder is taken as stuck", Wait, false, 7, false, 0},
        {"nobody had the lock since: the line goes beside it", Beside, false, 7, true, 0},
        {"a try while it is stuck is no wait", Wait, false, 7, false, 0},
        {"still nobody had it", Beside, false, 7, true, 0},
        {"a try that reads other turns keeps the stall's", Wait, false, 8, false, 0},
        {"the lock changed hands: waited for again", Beside, false, 8, false, kLogLockWaitMs},
        {"that wait ran out as well: stuck from these turns", Wait, false, 9, false, 0},
        {"beside it again", Beside, false, 9, true, 0},
        {"the holder gave it back and a try got it", Wait, true, 9, false, kLogLockWaitMs},
    };
    LogLockWatch watch;
    EXPECT_EQ(watch.WaitMs(), kLogLockWaitMs);
    for (const Row& row : rows) {
        if (row.step == Wait)
            watch.Waited(row.got, row.turns);
        else
            EXPECT_EQ(watch.MayGoBeside(row.turns), row.mayGoBeside) << row.what;
        EXPECT_EQ(watch.WaitMs(), row.nextWaitMs) << row.what;
    }
}
