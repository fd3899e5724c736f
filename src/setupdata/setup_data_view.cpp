#include "setupdata/setup_data_view.h"

#include "setupdata/setup_data_source.h"

WideString SetupDataView::GetValueByPrinter(const wchar_t* printer, const wchar_t* keyPath, const wchar_t* valueName)
{
    return SetupDataSource::OfPrinter(printer).Value(keyPath, valueName);
}

WideString SetupDataView::GetValueByDriver(const wchar_t* driver, const wchar_t* keyPath, const wchar_t* valueName)
{
    return SetupDataSource::OfDriver(driver).Value(keyPath, valueName);
}
