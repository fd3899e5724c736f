#include "setupdata/setup_data_view.h"

#include "setupdata/setup_data_cache.h"

namespace {

bool AnyEmpty(const wchar_t* a, const wchar_t* b, const wchar_t* c)
{
    return a == nullptr || a[0] == L'\0' || b == nullptr || b[0] == L'\0' || c == nullptr || c[0] == L'\0';
}

}  // namespace

WideString SetupDataView::GetValueByPrinter(const wchar_t* printer, const wchar_t* keyPath, const wchar_t* valueName)
{
    if (AnyEmpty(printer, keyPath, valueName)) return {};
    return CachedAnswerByPrinter(printer, keyPath, valueName);
}

WideString SetupDataView::GetValueByDriver(const wchar_t* driver, const wchar_t* keyPath, const wchar_t* valueName)
{
    if (AnyEmpty(driver, keyPath, valueName)) return {};
    return CachedAnswerByDriver(driver, keyPath, valueName);
}
