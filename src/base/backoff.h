#pragma once
// Growing pauses between attempts at something that is not ready yet (a spooler or a shell at logon).
#include <windows.h>

// The pause before retry number attempt (0 for the first): firstMs, doubled at each retry, never above capMs.
constexpr DWORD BackoffDelayMs(unsigned attempt, DWORD firstMs, DWORD capMs) noexcept
{
    DWORD delay = firstMs < capMs ? firstMs : capMs;
    for (unsigned i = 0; i < attempt && delay < capMs; ++i) delay = delay > capMs / 2 ? capMs : delay * 2;
    return delay;
}
