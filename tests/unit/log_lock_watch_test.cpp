// What a writer of the log makes of its waits for a lock of the log file.
#include <gtest/gtest.h>

#include "base/log_lock_watch.h"

TEST(LogLockWatch, AStuckHolderIsNotWaitedForUntilTheLockChangesHands)
{
    // One writer's lines, one after another. A line starting at the tick `at` asks for the lock when the watch
    // says so, waits as long as the watch says, and reports what it got (with the lock's turns read before the
    // wait, and the tick when the wait ended); a line without the lock asks whether it may go beside it (with
    // the turns read after it counted itself beside).
    enum Step { Wait, Beside };
    struct Row {
        const char* what;
        DWORD at;
        bool asks;  // whether the line asks for the lock at all
        Step step;
        bool got;          // Wait: the wait's outcome
        DWORD endedAt;     // Wait: when it ended
        long turns;        // the lock's turns the line read
        bool mayGoBeside;  // Beside: the answer
        DWORD nextWaitMs;  // what the watch says for the next wait
    };
    const Row rows[] = {
        {"the lock came in time", 100, true, Wait, true, 100, 3, false, kLogLockWaitMs},
        {"the wait ran out: its holder is taken as stuck", 200, true, Wait, false, 2200, 7, false, 0},
        {"nobody had the lock since: the line goes beside it", 2300, false, Beside, false, 0, 7, true, 0},
        {"a second later the line looks, without a wait", 3200, true, Wait, false, 3200, 7, false, 0},
        {"still nobody had it", 3200, false, Beside, false, 0, 7, true, 0},
        {"a look that reads other turns keeps the stall's", 4300, true, Wait, false, 4300, 8, false, 0},
        {"the lock changed hands: waited for again", 4300, false, Beside, false, 0, 8, false, kLogLockWaitMs},
        {"that wait ran out as well: stuck from these turns", 4300, true, Wait, false, 6300, 9, false, 0},
        {"beside it again, not looking", 6400, false, Beside, false, 0, 9, true, 0},
        {"the holder gave it back and a look got it", 7400, true, Wait, true, 7400, 9, false, kLogLockWaitMs},
        {"a wait ran out just before the tick count wraps", 0xFFFFF000, true, Wait, false, 0xFFFFFF00, 12, false, 0},
        {"half a second later, past the wrap: not looking", 0x100, false, Beside, false, 0, 12, true, 0},
        {"a second later, past the wrap: a look", 0x300, true, Wait, false, 0x300, 12, false, 0},
    };
    LogLockWatch watch;
    EXPECT_EQ(watch.WaitMs(), kLogLockWaitMs);
    for (const Row& row : rows) {
        EXPECT_EQ(watch.Asks(row.at), row.asks) << row.what;
        if (row.step == Wait)
            watch.Waited(row.got, row.turns, row.endedAt);
        else
            EXPECT_EQ(watch.MayGoBeside(row.turns), row.mayGoBeside) << row.what;
        EXPECT_EQ(watch.WaitMs(), row.nextWaitMs) << row.what;
    }
}
