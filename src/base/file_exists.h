#pragma once
// Whether a file or folder of that exact name is there.

// 1 when path names an existing entry, else 0. The path is a name, never a pattern; one that ends in a
// separator, or a bare drive, names no entry of its own.
int FileExists(const wchar_t* path);
// The same for a file only: 0 for a folder.
int RegularFileExists(const wchar_t* path);
