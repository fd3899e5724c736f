#pragma once
// Answers registry-style questions (a value under a key below HKEY_LOCAL_MACHINE) from the driver's
// setup-data file. The questions by printer and by driver are answered from a per-process cache of the parsed
// file that notices every change of the file (setup_data_cache.h); a view loaded by hand reads the file once.
#include <memory>
#include <new>
#include <vector>

#include "base/bounded_text.h"
#include "setupdata/setup_data_parser.h"
#include "setupdata/sync_object.h"

class DriverFileLocator;

// An ordered table that owns its entries; every operation holds the table's mutex.
template <typename Entry>
class SetupDataTable {
public:
    SetupDataTable() : m_pMutex(new (std::nothrow) MutexObject) {}
    virtual ~SetupDataTable() = default;
    SetupDataTable(const SetupDataTable&) = delete;
    SetupDataTable& operator=(const SetupDataTable&) = delete;

    virtual void RemoveAll()
    {
        ScopedLock lock(m_pMutex.get(), true);
        m_entries.clear();
    }
    void Assign(std::vector<std::unique_ptr<Entry>>&& entries)
    {
        ScopedLock lock(m_pMutex.get(), true);
        m_entries = std::move(entries);
    }
    std::size_t Count() const
    {
        ScopedLock lock(m_pMutex.get(), true);
        return m_entries.size();
    }
    bool IsEmpty() const { return Count() == 0; }
    // The first entry, in order, that the predicate accepts; null when none does.
    template <typename Predicate>
    const Entry* FindFirst(Predicate accept) const
    {
        ScopedLock lock(m_pMutex.get(), true);
        for (const auto& entry : m_entries)
            if (accept(*entry)) return entry.get();
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::unique_ptr<MutexObject> m_pMutex;
};

class SetupDataView {
public:
    SetupDataView() = default;
    virtual ~SetupDataView();

    static WideString GetValueByPrinter(const wchar_t* printer, const wchar_t* keyPath, const wchar_t* valueName);
    static WideString GetValueByDriver(const wchar_t* driver, const wchar_t* keyPath, const wchar_t* valueName);

    bool LoadByPrinter(const wchar_t* printer);
    bool LoadByDriver(const wchar_t* driver);
    // Fills both tables from an open file with the driver directory and platform facts given.
    bool LoadFromFile(SetupDataFile& file, const WideString& driverDir, const PlatformFacts& facts);
    WideString Lookup(const wchar_t* keyPath, const wchar_t* valueName) const;

private:
    // Finds the setup-data file and the driver directory for a printer or driver name.
    using LocateFn = bool (*)(DriverFileLocator&, const wchar_t*, WideString*, WideString*);
    bool LoadWith(const wchar_t* name, LocateFn locate);
    bool Finish();

    SetupDataTable<RegPathEntry> m_paths;
    SetupDataTable<RegEnterEntry> m_values;
};
