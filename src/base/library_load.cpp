#include "base/library_load.h"

#include "base/diagnostic_log.h"

namespace {

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);

bool IsSeparator(wchar_t c) noexcept
{
    return c == L'\\' || c == L'/';
}

// Null where the system lacks it.
SetDefaultDllDirectoriesFn FindSetDefaultDllDirectories() noexcept
{
    return reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(FindSystemFunction(L"kernel32.dll", "SetDefaultDllDirectories")));
}

}  // namespace

FARPROC FindSystemFunction(const wchar_t* library, const char* name) noexcept
{
    const HMODULE module = GetModuleHandleW(library);
    return module != nullptr ? GetProcAddress(module, name) : nullptr;
}

bool IsFullyQualifiedPath(const wchar_t* path) noexcept
{
    if (path == nullptr) return false;
    const bool drive = ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                       path[1] == L':' && IsSeparator(path[2]);
    const bool unc = IsSeparator(path[0]) && IsSeparator(path[1]);
    return drive || unc;
}

LibraryNameKind ClassifyLibraryName(const wchar_t* path) noexcept
{
    if (path == nullptr || path[0] == L'\0') return LibraryNameKind::Bare;
    if (IsFullyQualifiedPath(path)) return LibraryNameKind::FullPath;
    if (path[1] == L':') return LibraryNameKind::Relative;
    for (const wchar_t* c = path; *c != L'\0'; ++c)
        if (IsSeparator(*c)) return LibraryNameKind::Relative;
    return LibraryNameKind::Bare;
}

DWORD LibraryLoadFlags(bool fullyQualified, bool searchFlagsKnown) noexcept
{
    if (searchFlagsKnown)
        return LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | (fullyQualified ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR : 0);
    // Older systems reject the search flags outright; the current folder is kept out there by
    // KeepCurrentFolderOutOfLibrarySearch instead.
    return fullyQualified ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
}

bool LibrarySearchFlagsKnown() noexcept
{
    // The flags came with SetDefaultDllDirectories; one is there exactly when the other is.
    static const bool known = FindSetDefaultDllDirectories() != nullptr;
    return known;
}

void KeepCurrentFolderOutOfLibrarySearch() noexcept
{
    const SetDefaultDllDirectoriesFn setDefault = FindSetDefaultDllDirectories();
    if (setDefault == nullptr || !setDefault(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) SetDllDirectoryW(L"");
}

UniqueModule LoadDriverLibrary(const wchar_t* path) noexcept
{
    if (path == nullptr || path[0] == L'\0') {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return UniqueModule();
    }
    const LibraryNameKind kind = ClassifyLibraryName(path);
    if (kind == LibraryNameKind::Relative) {
        WriteLogStr(L"LoadDriverLibrary : refused, a relative path", path);
        SetLastError(ERROR_INVALID_NAME);
        return UniqueModule();
    }
    return UniqueModule(
        LoadLibraryExW(path, nullptr, LibraryLoadFlags(kind == LibraryNameKind::FullPath, LibrarySearchFlagsKnown())));
}
