#pragma once
// The printer driver's helper library: found through the driver's own files, loaded once per process,
// its registry entry points resolved by ordinal and reached through three stubs.
#include <windows.h>

#include "base/bounded_text.h"
#include "base/unique_handle.h"

inline constexpr int kWideHelperSlots = 9;
inline constexpr int kAnsiHelperSlots = 11;

struct WideHelperTable {
    virtual ~WideHelperTable() { Clear(); }
    void Clear();
    FARPROC m_entries[kWideHelperSlots] = {};
};

struct AnsiHelperTable {
    virtual ~AnsiHelperTable() { Clear(); }
    void Clear();
    FARPROC m_entries[kAnsiHelperSlots] = {};
};

// The entry points of one table, resolved from the loaded library; all or none.
class WideHelperModule {
public:
    int Resolve(HMODULE library);
    void Unload() { m_table.Clear(); }
    WideHelperTable m_table;
};

class AnsiHelperModule {
public:
    int Resolve(HMODULE library);
    void Unload() { m_table.Clear(); }
    AnsiHelperTable m_table;
};

// The library and both tables taken from it: the library is loaded once and freed after both tables are cleared.
class HelperLibraryManager {
public:
    virtual ~HelperLibraryManager();
    int Load(int kind, const wchar_t* name);

    UniqueModule m_library;  // first: freed last
    AnsiHelperModule m_ansi;
    WideHelperModule m_wide;
};

// Computes the helper library's path for a printer (1), driver (2) or data file (3), each at most once.
class HelperPathResolver {
public:
    HelperPathResolver(int kind, const wchar_t* name);
    virtual ~HelperPathResolver() = default;
    WideString LibraryPath();

private:
    void FindDriverFiles();

    int m_nKind;
    WideString m_szName;
    bool m_fDriverFilesKnown = false;
    WideString m_szFolder;
    WideString m_szDataFile;
    bool m_fPathKnown = false;
    WideString m_szLibraryPath;
};

[[nodiscard]] int LoadHelperLibrary(int kind, const wchar_t* name);
void DestroyHelperLibraryManager();
[[nodiscard]] bool HelperLibraryLoaded();

LONG HelperRegCreateKeyExW(HKEY root, const wchar_t* subKey, DWORD reserved, wchar_t* className, DWORD options,
                           REGSAM access, SECURITY_ATTRIBUTES* security, HKEY* key, DWORD* disposition);
LONG HelperRegOpenKeyExW(HKEY root, const wchar_t* subKey, DWORD options, REGSAM access, HKEY* key);
LONG HelperRegCloseKey(HKEY key);

// A key opened or created through the helper library, closed through it.
struct HelperRegKeyTraits {
    using Handle = HKEY;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { HelperRegCloseKey(h); }
};
using UniqueHelperRegKey = UniqueHandle<HelperRegKeyTraits>;
