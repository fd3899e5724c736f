#pragma once
// The driver's setup-data file, read once into its tables: answers registry-style questions (a value under a
// key below HKEY_LOCAL_MACHINE). The per-process cache (setup_data_cache.h) keeps these; the questions by
// printer and by driver that go through the cache are SetupDataView's (setup_data_view.h).
#include <memory>
#include <new>
#include <vector>

#include "base/bounded_text.h"
#include "base/unique_handle.h"
#include "setupdata/setup_data_parser.h"

class DriverFileLocator;

// An ordered table that owns its entries; every operation holds the table's lock. The lock is the process's
// own (no other process can name it), so a slim lock serves: a question costs no call into the system.
template <typename Entry>
class SetupDataTable {
public:
    SetupDataTable() = default;
    virtual ~SetupDataTable() = default;
    SetupDataTable(const SetupDataTable&) = delete;
    SetupDataTable& operator=(const SetupDataTable&) = delete;

    virtual void RemoveAll()
    {
        const UniqueSrwExclusive lock = HoldExclusive(m_lock);
        m_entries.clear();
    }
    void Assign(std::vector<std::unique_ptr<Entry>>&& entries)
    {
        const UniqueSrwExclusive lock = HoldExclusive(m_lock);
        m_entries = std::move(entries);
    }
    std::size_t Count() const
    {
        const UniqueSrwExclusive lock = HoldExclusive(m_lock);
        return m_entries.size();
    }
    bool IsEmpty() const { return Count() == 0; }
    // The first entry, in order, that the predicate accepts; null when none does.
    template <typename Predicate>
    const Entry* FindFirst(Predicate accept) const
    {
        const UniqueSrwExclusive lock = HoldExclusive(m_lock);
        for (const auto& entry : m_entries)
            if (accept(*entry)) return entry.get();
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<Entry>> m_entries;
    mutable SRWLOCK m_lock = SRWLOCK_INIT;
};

class LoadedSetupData {
public:
    LoadedSetupData() = default;
    virtual ~LoadedSetupData();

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
