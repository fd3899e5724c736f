#pragma once
// The printer driver's helper library: found through the driver's own files, loaded once per process,
// its registry entry points resolved by ordinal and reached through three stubs.
#include <windows.h>

#include "base/bounded_text.h"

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

class HelperModule {
public:
    HelperModule() = default;
    virtual ~HelperModule();
    virtual void Unload() {}
    HelperModule(const HelperModule&) = delete;
    HelperModule& operator=(const HelperModule&) = delete;

protected:
    void ReleaseLibrary();

    wchar_t* m_pszPath = nullptr;  // heap copy of the path this part loaded the library from
    int m_fOwns = 0;
};

class WideHelperModule : public HelperModule {
public:
    int Load(int kind, const wchar_t* name);
    void Unload() override;
    WideHelperTable m_table;
};

class AnsiHelperModule : public HelperModule {
public:
    int Resolve();
    void Unload() override;
    AnsiHelperTable m_table;
};

class HelperLibraryManager {
public:
    virtual ~HelperLibraryManager();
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

int LoadHelperLibrary(int kind, const wchar_t* name);
void DestroyHelperLibraryManager();
bool HelperLibraryLoaded();

LONG HelperRegCreateKeyExW(HKEY root, const wchar_t* subKey, DWORD reserved, wchar_t* className, DWORD options,
                           REGSAM access, SECURITY_ATTRIBUTES* security, HKEY* key, DWORD* disposition);
LONG HelperRegOpenKeyExW(HKEY root, const wchar_t* subKey, DWORD options, REGSAM access, HKEY* key);
LONG HelperRegCloseKey(HKEY key);
