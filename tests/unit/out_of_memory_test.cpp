// With every allocation failing, the program's boundaries answer "nothing" instead of letting an exception out:
// the setup-data view, the log writer and the maintenance runner.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "base/diagnostic_log.h"
#include "setupdata/setup_data_view.h"
#include "support/printers.h"
#include "utility/uty_call.h"

namespace {

thread_local bool t_failAllocations = false;

// Makes every allocation of this thread fail while it lives.
class NoMemory {
public:
    NoMemory() { t_failAllocations = true; }
    ~NoMemory() { t_failAllocations = false; }
    NoMemory(const NoMemory&) = delete;
    NoMemory& operator=(const NoMemory&) = delete;
};

}  // namespace

// The test program's allocator: fails on demand, otherwise the C runtime's.
void* operator new(std::size_t size)
{
    if (t_failAllocations) throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

TEST(OutOfMemory, BoundariesAnswerNothingInsteadOfThrowing)
{
    ASSERT_TRUE(testenv::AddTestPrinter(L"Bench Memory", L"USB017"));
    const std::wstring driver = testenv::TestDriverName();
    const std::wstring key = L"Software\\KOLBA\\ORVA\\Driver\\" + driver;
    EXPECT_EQ(SetupDataView::GetValueByPrinter(L"Bench Memory", key.c_str(), L"ModelID"), L"1234");
    {
        NoMemory noMemory;
        EXPECT_TRUE(SetupDataView::GetValueByPrinter(L"Bench Memory", key.c_str(), L"ModelID").empty());
        EXPECT_TRUE(SetupDataView::GetValueByDriver(driver.c_str(), key.c_str(), L"ModelID").empty());
        EXPECT_EQ(WriteLog(L"no memory"), 0);
        CUtyCall runner;
        EXPECT_FALSE(runner.IsUtyCallMenu(driver.c_str(), L"Bench Memory", L"1234", L"X /U2"));
    }
    testenv::DeleteTestPrinter(L"Bench Memory");
}
