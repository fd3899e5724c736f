#include "base/file_exists.h"

#include <windows.h>

#include <cwchar>

namespace {

// The attributes of the entry the path names; INVALID_FILE_ATTRIBUTES when it names none.
DWORD EntryAttributes(const wchar_t* path)
{
    if (path == nullptr || path[0] == L'\0') return INVALID_FILE_ATTRIBUTES;
    // A path that ends in a separator, or a bare drive, names no entry of its own.
    const wchar_t last = path[std::wcslen(path) - 1];
    if (last == L'\\' || last == L'/' || last == L':') return INVALID_FILE_ATTRIBUTES;
    // Asked for by name, never as a pattern: "*" or "?" in a path from outside must not find another file.
    return GetFileAttributesW(path);
}

}  // namespace

int FileExists(const wchar_t* path)
{
    return EntryAttributes(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

int RegularFileExists(const wchar_t* path)
{
    const DWORD attributes = EntryAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? 1 : 0;
}
