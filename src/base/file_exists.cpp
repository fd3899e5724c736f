#include "base/file_exists.h"

#include <windows.h>

#include <cwchar>

int FileExists(const wchar_t* path)
{
    if (path == nullptr || path[0] == L'\0') return 0;
    // A path that ends in a separator, or a bare drive, names no entry of its own.
    const wchar_t last = path[std::wcslen(path) - 1];
    if (last == L'\\' || last == L'/' || last == L':') return 0;
    // Asked for by name, never as a pattern: "*" or "?" in a path from outside must not find another file.
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}
