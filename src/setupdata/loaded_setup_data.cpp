/*
 * Loads a driver's setup-data file into two tables, key paths and values, and answers string
 * questions from them. Loading by printer or by driver differs only in how the file is located;
 * both then go through LoadFromFile, and Finish makes the load all or nothing. Lookup turns a key
 * path into its id and then searches the values for that id and the value name.
 */
#include "setupdata/loaded_setup_data.h"

#include <windows.h>

#include "setupdata/driver_file_locator.h"

namespace {

bool EqualsNoCase(const WideString& a, const wchar_t* b)
{
    // Compares code units without regard to case or locale; -1 tells the function that b is
    // null-terminated.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

LoadedSetupData::~LoadedSetupData()
{
    m_paths.RemoveAll();
    m_values.RemoveAll();
}

bool LoadedSetupData::LoadByPrinter(const wchar_t* printer)
{
    return LoadWith(printer, [](DriverFileLocator& locator, const wchar_t* name, WideString* path, WideString* dir) {
        return locator.LocateSetupDataByPrinter(name, path, dir);
    });
}

bool LoadedSetupData::LoadByDriver(const wchar_t* driver)
{
    return LoadWith(driver, [](DriverFileLocator& locator, const wchar_t* name, WideString* path, WideString* dir) {
        return locator.LocateSetupDataByDriver(name, path, dir);
    });
}

bool LoadedSetupData::LoadWith(const wchar_t* name, LocateFn locate)
{
    m_paths.RemoveAll();
    m_values.RemoveAll();
    DriverFileLocator locator;
    WideString path;
    WideString driverDir;
    SetupDataFile file;
    // The steps run in order and stop at the first failure. The tables are already empty by then,
    // so Finish returns false.
    if (name != nullptr && name[0] != L'\0' && locate(locator, name, &path, &driverDir) && file.Open(path.c_str()))
        return LoadFromFile(file, driverDir, PlatformFacts::OfThisSystem());
    return Finish();
}

bool LoadedSetupData::LoadFromFile(SetupDataFile& file, const WideString& driverDir, const PlatformFacts& facts)
{
    std::vector<std::unique_ptr<RegPathEntry>> paths;
    std::vector<std::unique_ptr<RegEnterEntry>> values;
    // Values are read only when there is a key path they can belong to.
    if (ParseRegPathEntries(file, paths)) ParseRegEnterEntries(file, driverDir, facts, values);
    // The file is closed here even when nothing was parsed; the caller gets it back closed.
    file.Close();
    m_paths.Assign(std::move(paths));
    m_values.Assign(std::move(values));
    return Finish();
}

bool LoadedSetupData::Finish()
{
    // Either table alone can answer nothing, so a half-filled load is emptied and counts as
    // failed.
    if (m_paths.IsEmpty() || m_values.IsEmpty()) {
        m_paths.RemoveAll();
        m_values.RemoveAll();
        return false;
    }
    return true;
}

WideString LoadedSetupData::Lookup(const wchar_t* keyPath, const wchar_t* valueName) const
{
    if (keyPath == nullptr || valueName == nullptr) return {};
    // Only the first entry with this key path is used; values under a later entry with the same
    // path but another id are not found.
    const RegPathEntry* path =
        m_paths.FindFirst([keyPath](const RegPathEntry& e) { return EqualsNoCase(e.m_szKeyPath, keyPath); });
    if (path == nullptr) return {};
    const RegEnterEntry* value = m_values.FindFirst([&](const RegEnterEntry& e) {
        return EqualsNoCase(e.m_szPathId, path->m_szPathId.c_str()) && EqualsNoCase(e.m_szValueName, valueName);
    });
    // Only strings are answered; a number found first ends the search with no answer.
    return value != nullptr && value->m_dwType == kSetupString ? value->m_szValue : WideString();
}
