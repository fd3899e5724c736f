#pragma once
// Where an operation's setup-data answers come from: the driver of a printer, a driver by name, or bytes given
// by hand. Lookups take one of these instead of a printer name, so the rules that turn setup-data values into
// names and paths do not care how the file was found, and tests can hand in bytes.
//
// A printer's or driver's source answers through the per-process cache (setup_data_cache.h): a changed file is
// seen at the next question, a location the spooler gave is reused only within a SetupDataOperation, one it
// could not give is asked again, and empty answers are noted in the live SetupDataFaultRecord.
#include <cstddef>
#include <memory>

#include "base/bounded_text.h"
#include "setupdata/setup_data_parser.h"

class LoadedSetupData;

class SetupDataSource {
public:
    // Answers nothing.
    SetupDataSource() noexcept = default;

    // The name is referred to, not copied (no allocation, so no failure here): it must outlive the source.
    static SetupDataSource OfPrinter(const wchar_t* printer) noexcept;
    static SetupDataSource OfDriver(const wchar_t* driver) noexcept;
    // By printer when one is named, otherwise by driver: the rule of the installation profile's lookups.
    static SetupDataSource OfPrinterOrDriver(const wchar_t* printer, const wchar_t* driver) noexcept;
    // Parsed once from the bytes of a setup-data file that lies in driverDir, on a system with these facts.
    // Answers nothing when there is no memory for the parse.
    static SetupDataSource FromBytes(const void* bytes, std::size_t size, const WideString& driverDir,
                                     const PlatformFacts& facts) noexcept;

    // The text of a string value under a key path below HKEY_LOCAL_MACHINE; empty when the name the source was
    // made from, the key path or the value name is empty, when the setup data cannot be read, or when it holds
    // no such string value.
    WideString Value(const wchar_t* keyPath, const wchar_t* valueName) const;

private:
    enum class Kind { None, Printer, Driver, Bytes };
    SetupDataSource(Kind kind, const wchar_t* name) noexcept : m_kind(kind), m_pszName(name) {}

    Kind m_kind = Kind::None;
    const wchar_t* m_pszName = nullptr;
    std::shared_ptr<const LoadedSetupData> m_pData;
};
