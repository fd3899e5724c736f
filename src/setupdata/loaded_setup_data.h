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

// An ordered table that owns its entries; every operation holds the table's mutex.
template <typename Entry>
class SetupDataTable {
public:
    SetupDataTable() : m_mutex(CreateMutexW(nullptr, FALSE, nullptr)) {}
    virtual ~SetupDataTable() = default;
    SetupDataTable(const SetupDataTable&) = delete;
    SetupDataTable& operator=(const SetupDataTable&) = delete;

    virtual void RemoveAll()
    {
        const UniqueMutexHold lock = Lock();
        m_entries.clear();
    }
    void Assign(std::vector<std::unique_ptr<Entry>>&& entries)
    {
        const UniqueMutexHold lock = Lock();
        m_entries = std::move(entries);
    }
    std::size_t Count() const
    {
        const UniqueMutexHold lock = Lock();
        return m_entries.size();
    }
    bool IsEmpty() const { return Count() == 0; }
    // The first entry, in order, that the predicate accepts; null when none does.
    template <typename Predicate>
    const Entry* FindFirst(Predicate accept) const
    {
        const UniqueMutexHold lock = Lock();
        for (const auto& entry : m_entries)
            if (accept(*entry)) return entry.get();
        return nullptr;
    }

private:
    // Held until the operation ends; a table whose mutex could not be created locks nothing.
    [[nodiscard]] UniqueMutexHold Lock() const noexcept
    {
        const bool owned = m_mutex && WaitForSingleObject(m_mutex.get(), INFINITE) == WAIT_OBJECT_0;
        return UniqueMutexHold(owned ? m_mutex.get() : nullptr);
    }

    std::vector<std::unique_ptr<Entry>> m_entries;
    UniqueKernelHandle m_mutex;  // unnamed, not initially owned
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
