/*
 * Finds the printer driver's helper library, loads it once and forwards three registry calls to
 * entries taken from it by ordinal. LoadHelperLibrary creates the process-wide manager, whose Load
 * gets the path from HelperPathResolver, loads the module and fills the wide table; the ANSI table
 * follows. The HelperReg functions look up their entry at call time and return kNoHelperEntry
 * while there is none. The manager is a plain global without a lock, so loading, calling and
 * destroying must not overlap between threads.
 */
#include "config/helper_library.h"

#include <memory>
#include <new>

#include "base/library_load.h"
#include "base/unique_handle.h"
#include "base/windows_version.h"
#include "config/profile.h"
#include "contracts/helper_entry_points.h"
#include "setupdata/driver_file_locator.h"

namespace {

// The position in these lists is the slot in the table, so the slot constants below must follow
// any reordering.
constexpr WORD kWideOrdinals[kWideHelperSlots] = {2, 4, 6, 9, 11, 13, 15, 17, 19};
constexpr WORD kAnsiOrdinals[kAnsiHelperSlots] = {1, 3, 5, 8, 10, 12, 14, 16, 18, 7, 20};
constexpr int kCreateSlot = 0;                         // wide, ordinal 2
constexpr int kOpenSlot = 1;                           // wide, ordinal 4
constexpr int kCloseSlot = 9;                          // ANSI, ordinal 7
constexpr LONG kNoHelperEntry = ERROR_INVALID_ACCESS;  // 12: no helper entry to call

std::unique_ptr<HelperLibraryManager> g_pHelperManager;

template <typename Fn>
Fn EntryAs(FARPROC entry)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(entry));
}

template <std::size_t N>
int ResolveOrdinals(HMODULE library, FARPROC (&entries)[N], const WORD (&ordinals)[N])
{
    if (library != nullptr) {
        std::size_t i = 0;
        for (; i < N; ++i) {
            // MAKEINTRESOURCEA packs the number into the pointer argument, which makes
            // GetProcAddress search by ordinal and not by name.
            entries[i] = GetProcAddress(library, MAKEINTRESOURCEA(ordinals[i]));
            if (entries[i] == nullptr) break;
        }
        if (i == N) return 1;
    }
    // A single missing ordinal empties the whole table: if 9 is absent from the wide list, the
    // entries already found for 2, 4 and 6 are dropped too. A null library also ends here.
    for (auto& entry : entries) entry = nullptr;
    return 0;
}

bool IsNt5OrLater()
{
    return ReadWindowsVersion().IsNt5OrLater();
}

WideString FolderOf(const WideString& path)
{
    const std::size_t slash = path.rfind(L'\\');
    return slash == WideString::npos ? WideString() : path.substr(0, slash);
}

WideString Join(const WideString& folder, const WideString& file)
{
    return folder.empty() ? file : folder + L"\\" + file;
}

}  // namespace

void WideHelperTable::Clear()
{
    for (auto& entry : m_entries) entry = nullptr;
}

void AnsiHelperTable::Clear()
{
    for (auto& entry : m_entries) entry = nullptr;
}

int WideHelperModule::Resolve(HMODULE library)
{
    return ResolveOrdinals(library, m_table.m_entries, kWideOrdinals);
}

int AnsiHelperModule::Resolve(HMODULE library)
{
    return ResolveOrdinals(library, m_table.m_entries, kAnsiOrdinals);
}

HelperLibraryManager::~HelperLibraryManager()
{
    m_ansi.Unload();
    m_wide.Unload();
}

// Returns 1 when the wide table is complete. Once a module is held, kind and name no longer matter
// and only the table is resolved again; after a failed load the next call searches afresh.
int HelperLibraryManager::Load(int kind, const wchar_t* name)
{
    if (!m_library) {
        WideString path;
        if (kind == 4) {
            path = name != nullptr ? name : L"";
        } else {
            HelperPathResolver resolver(kind, name);
            path = resolver.LibraryPath();
        }
        // A bare name is looked for only in the system's search order (the current folder is not part
        // of it), so a library planted next to whatever the user opened can never be loaded.
        if (!path.empty() && FileExists(path.c_str())) m_library = LoadDriverLibrary(path.c_str());
    }
    return m_wide.Resolve(m_library.get());
}

HelperPathResolver::HelperPathResolver(int kind, const wchar_t* name) : m_nKind(kind), m_szName(name ? name : L"") {}

void HelperPathResolver::FindDriverFiles()
{
    if (m_fDriverFilesKnown) return;
    // Set before the lookup, so a failed one is not repeated either; the folder and data file then
    // stay empty.
    m_fDriverFilesKnown = true;
    WideString driverPath;
    WideString dataFile;
    if (m_nKind == 1) {
        const PrinterDriverRecord record = ReadPrinterDriverRecord(m_szName.c_str());
        if (record.info == nullptr) return;
        if (record.info->pDriverPath != nullptr) driverPath = record.info->pDriverPath;
        if (record.info->pDataFile != nullptr) dataFile = record.info->pDataFile;
    } else if (m_nKind == 2) {
        // The driver's name as a printer reports it: its spelling may differ from the list's.
        const ListedDriverRecord record = FindDriverRecord(m_szName.c_str(), DriverNameMatch::IgnoreCase);
        if (record.info == nullptr) return;
        if (record.info->pDriverPath != nullptr) driverPath = record.info->pDriverPath;
        if (record.info->pDataFile != nullptr) dataFile = record.info->pDataFile;
    } else if (m_nKind == 3) {
        m_szDataFile = m_szName;
        m_szFolder = FolderOf(m_szName);
        return;
    }
    // A data file given without a folder is taken to lie beside the driver: driver C:\d\x.dll with
    // data file y.dat gives C:\d\y.dat. One that contains a backslash is kept as it is.
    m_szFolder = FolderOf(driverPath);
    m_szDataFile = dataFile.find(L'\\') == WideString::npos && !m_szFolder.empty() && !dataFile.empty()
                       ? Join(m_szFolder, dataFile)
                       : dataFile;
}

WideString HelperPathResolver::LibraryPath()
{
    if (m_fPathKnown) return m_szLibraryPath;
    m_fPathKnown = true;
    FindDriverFiles();
    WideString library;
    if (!m_szDataFile.empty()) {
        wchar_t value[64] = {};
        GetPrivateProfileStringW(L"User Mode Printer Driver Information", L"QVAUDF01", L"", value, 64,
                                 m_szDataFile.c_str());
        library = value;
    }
    // Without a data file, or without this key in it, the default library name is used; with an
    // empty folder Join leaves a bare file name.
    m_szLibraryPath = Join(m_szFolder, library.empty() ? WideString(L"Q_DAUDF1.DLL") : library);
    return m_szLibraryPath;
}

// 1 only when both tables are complete; 0 for a null name, a Windows before NT 5, no memory, or a
// library that is not found or lacks an ordinal.
int LoadHelperLibrary(int kind, const wchar_t* name)
{
    if (g_pHelperManager == nullptr) {
        g_pHelperManager.reset(new (std::nothrow) HelperLibraryManager);
        if (g_pHelperManager == nullptr) return 0;
    }
    if (name == nullptr || !IsNt5OrLater()) return 0;
    if (g_pHelperManager->Load(kind, name) != 1) return 0;
    return g_pHelperManager->m_ansi.Resolve(g_pHelperManager->m_library.get());
}

// Keys obtained through the helper have to be closed before this, because HelperRegCloseKey
// afterwards returns kNoHelperEntry without closing.
void DestroyHelperLibraryManager()
{
    g_pHelperManager.reset();
}

bool HelperLibraryLoaded()
{
    return g_pHelperManager != nullptr && g_pHelperManager->m_library;
}

LONG HelperRegCreateKeyExW(HKEY root, const wchar_t* subKey, DWORD reserved, wchar_t* className, DWORD options,
                           REGSAM access, SECURITY_ATTRIBUTES* security, HKEY* key, DWORD* disposition)
{
    if (g_pHelperManager == nullptr) return kNoHelperEntry;
    const WideString name = subKey != nullptr ? subKey : L"";
    const auto entry = EntryAs<HelperCreateKeyEntry>(g_pHelperManager->m_wide.m_table.m_entries[kCreateSlot]);
    if (entry == nullptr) return kNoHelperEntry;
    // An empty sub-key is passed on as null, the same as a null one.
    return entry(root, name.empty() ? nullptr : name.c_str(), reserved, className, options, access, security, key,
                 disposition);
}

LONG HelperRegOpenKeyExW(HKEY root, const wchar_t* subKey, DWORD options, REGSAM access, HKEY* key)
{
    if (g_pHelperManager == nullptr) return kNoHelperEntry;
    const WideString name = subKey != nullptr ? subKey : L"";
    const auto entry = EntryAs<HelperOpenKeyEntry>(g_pHelperManager->m_wide.m_table.m_entries[kOpenSlot]);
    if (entry == nullptr) return kNoHelperEntry;
    return entry(root, name.empty() ? nullptr : name.c_str(), options, access, key);
}

// Ordinal 7 sits in the ANSI table, so closing depends on that table while creating and opening
// use the wide one.
LONG HelperRegCloseKey(HKEY key)
{
    if (g_pHelperManager == nullptr) return kNoHelperEntry;
    const auto entry = EntryAs<HelperCloseKeyEntry>(g_pHelperManager->m_ansi.m_table.m_entries[kCloseSlot]);
    if (entry == nullptr) return kNoHelperEntry;
    return entry(key);
}
