#include "setupdata/setup_data_source.h"

#include <new>

#include "setupdata/loaded_setup_data.h"
#include "setupdata/setup_data_cache.h"
#include "setupdata/setup_data_file.h"

namespace {

bool IsEmpty(const wchar_t* text) noexcept
{
    return text == nullptr || text[0] == L'\0';
}

}  // namespace

SetupDataSource SetupDataSource::OfPrinter(const wchar_t* printer) noexcept
{
    return {Kind::Printer, printer};
}

SetupDataSource SetupDataSource::OfDriver(const wchar_t* driver) noexcept
{
    return {Kind::Driver, driver};
}

SetupDataSource SetupDataSource::OfPrinterOrDriver(const wchar_t* printer, const wchar_t* driver) noexcept
{
    return !IsEmpty(printer) ? OfPrinter(printer) : OfDriver(driver);
}

SetupDataSource SetupDataSource::FromBytes(const void* bytes, std::size_t size, const WideString& driverDir,
                                           const PlatformFacts& facts) noexcept
{
    SetupDataSource source(Kind::Bytes, nullptr);
    try {
        SetupDataFile file;
        auto data = std::make_shared<LoadedSetupData>();
        if (file.OpenBytes(bytes, size)) data->LoadFromFile(file, driverDir, facts);
        source.m_pData = std::move(data);
    } catch (const std::bad_alloc&) {
        return {};
    }
    return source;
}

WideString SetupDataSource::Value(const wchar_t* keyPath, const wchar_t* valueName) const
{
    if (IsEmpty(keyPath) || IsEmpty(valueName)) return {};
    switch (m_kind) {
        case Kind::Printer:
            return IsEmpty(m_pszName) ? WideString() : CachedAnswerByPrinter(m_pszName, keyPath, valueName);
        case Kind::Driver:
            return IsEmpty(m_pszName) ? WideString() : CachedAnswerByDriver(m_pszName, keyPath, valueName);
        case Kind::Bytes:
            try {
                return m_pData->Lookup(keyPath, valueName);
            } catch (const std::bad_alloc&) {
                return {};
            }
        case Kind::None:
            break;
    }
    return {};
}
