// Only an answer that the printer, the driver or the file does not exist is definite; every other failure of a
// look-up of the driver's files is passing. The pauses of a retry grow up to their cap.
#include <gtest/gtest.h>

#include "base/backoff.h"
#include "setupdata/lookup_fault.h"

TEST(LookupFault, OnlyNoSuchThingIsDefinite)
{
    struct Case {
        DWORD error;
        LookupFault fault;
    };
    const Case cases[] = {
        {ERROR_SUCCESS, LookupFault::Absent},  // nothing failed: the entry is not there
        {ERROR_FILE_NOT_FOUND, LookupFault::Absent},
        {ERROR_PATH_NOT_FOUND, LookupFault::Absent},
        {ERROR_INVALID_NAME, LookupFault::Absent},
        {ERROR_BAD_PATHNAME, LookupFault::Absent},
        {ERROR_INVALID_PRINTER_NAME, LookupFault::Absent},
        {ERROR_UNKNOWN_PRINTER_DRIVER, LookupFault::Absent},
        {ERROR_INVALID_ENVIRONMENT, LookupFault::Absent},
        {ERROR_PRINTER_DELETED, LookupFault::Absent},
        {RPC_S_SERVER_UNAVAILABLE, LookupFault::Passing},  // spooler not running
        {RPC_S_CALL_FAILED, LookupFault::Passing},         // spooler restarting
        {ERROR_NOT_SUPPORTED, LookupFault::Passing},       // the spooler's provider could not be loaded
        {ERROR_SHARING_VIOLATION, LookupFault::Passing},   // file held open by a driver update
        {ERROR_LOCK_VIOLATION, LookupFault::Passing},
        {ERROR_ACCESS_DENIED, LookupFault::Passing},
        {ERROR_NOT_READY, LookupFault::Passing},
        {ERROR_BUSY, LookupFault::Passing},
        {ERROR_NOT_ENOUGH_MEMORY, LookupFault::Passing},
        {ERROR_INSUFFICIENT_BUFFER, LookupFault::Passing},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyLookupError(c.error), c.fault) << c.error;
}

TEST(Backoff, DoublesUpToTheCap)
{
    struct Case {
        unsigned attempt;
        DWORD first;
        DWORD cap;
        DWORD delay;
    };
    const Case cases[] = {
        {0, 2000, 30000, 2000},  {1, 2000, 30000, 4000},   {3, 2000, 30000, 16000},
        {4, 2000, 30000, 30000}, {40, 2000, 30000, 30000}, {0xFFFFFFFFu, 1000, 60000, 60000},
        {0, 5000, 3000, 3000},   {2, 0, 100, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(BackoffDelayMs(c.attempt, c.first, c.cap), c.delay) << c.attempt;
    // The start's wait for the spooler: about a minute in all.
    DWORD total = 0;
    for (unsigned attempt = 0; attempt < 5; ++attempt) total += BackoffDelayMs(attempt, 2000, 30000);
    EXPECT_EQ(total, 60000u);
}
