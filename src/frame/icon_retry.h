#pragma once
// When a refused icon is offered to the shell again: pure, so the rule can be tested without a shell.
#include <windows.h>

#include "base/backoff.h"

inline constexpr DWORD kIconRetryFirstMs = 1000;
inline constexpr DWORD kIconRetryCapMs = 60000;

// The pause before the next offer of the icon, after `retries` offers the shell refused; 0 when no offer is
// due. A shell with a notification area that refused the icon is asked again after growing pauses. Without one
// only the shell's announcement ("TaskbarCreated") brings the icon.
constexpr DWORD IconRetryDelayMs(bool pending, bool notificationArea, unsigned retries) noexcept
{
    if (!pending || !notificationArea) return 0;
    return BackoffDelayMs(retries, kIconRetryFirstMs, kIconRetryCapMs);
}
