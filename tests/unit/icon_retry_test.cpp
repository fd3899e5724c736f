// When a refused icon is offered to the shell again.
#include <gtest/gtest.h>

#include "frame/icon_retry.h"

TEST(IconRetry, PendingIconIsOfferedAgainUntilTheShellTakesIt)
{
    struct Case {
        const char* what;
        bool pending;
        bool notificationArea;
        unsigned retries;
        DWORD delay;  // 0: no offer due, no timer
    };
    const Case cases[] = {
        {"taken by the shell", false, true, 0, 0},
        {"taken, no notification area any more", false, false, 3, 0},
        {"refused: the first pause", true, true, 0, kIconRetryFirstMs},
        {"refused again: the pause grows", true, true, 2, 4 * kIconRetryFirstMs},
        {"refused for long: the pause stays at its cap", true, true, 40, kIconRetryCapMs},
        // The shell's announcement may never reach the window (a process started elevated, on a system that
        // filters it): the slow pause is the fallback that brings the icon once a notification area exists.
        {"no notification area", true, false, 0, kIconRetryCapMs},
        {"still no notification area", true, false, 0xFFFFFFFFu, kIconRetryCapMs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IconRetryDelayMs(c.pending, c.notificationArea, c.retries), c.delay) << c.what;
}
