#include "base/library_load.h"

namespace {

bool IsSeparator(wchar_t c) noexcept
{
    return c == L'\\' || c == L'/';
}

}  // namespace

bool IsFullyQualifiedPath(const wchar_t* path) noexcept
{
    if (path == nullptr) return false;
    const bool drive = ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                       path[1] == L':' && IsSeparator(path[2]);
    const bool unc = IsSeparator(path[0]) && IsSeparator(path[1]);
    return drive || unc;
}

HMODULE LoadDriverLibrary(const wchar_t* path) noexcept
{
    if (path == nullptr || path[0] == L'\0') {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    DWORD flags = LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    if (IsFullyQualifiedPath(path)) flags |= LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR;
    return LoadLibraryExW(path, nullptr, flags);
}
