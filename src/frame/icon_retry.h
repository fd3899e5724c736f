#pragma once
// When a refused icon is offered to the shell again: pure, so the rule can be tested without a shell.
#include <windows.h>

#include "base/backoff.h"

inline constexpr DWORD kIconRetryFirstMs = 1000;
inline constexpr DWORD kIconRetryCapMs = 60000;

// The pause before the next offer of the icon, after `retries` offers the shell refused; 0 when no offer is
// due (the shell holds the icon). A shell with a notification area that refused the icon is asked again after
// growing pauses. Without one, the shell's announcement ("TaskbarCreated") brings the icon as soon as there
// is one; the slow pause is for an announcement that never reaches the window.
constexpr DWORD IconRetryDelayMs(bool pending, bool notificationArea, unsigned retries) noexcept
{
    if (!pending) return 0;
    return notificationArea ? BackoffDelayMs(retries, kIconRetryFirstMs, kIconRetryCapMs) : kIconRetryCapMs;
}
