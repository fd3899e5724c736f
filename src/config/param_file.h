#pragma once
// Where the program writes and looks for parameter files, shared by the program and the support report so
// both find the same file.
#include <cstddef>

#include "base/bounded_text.h"
#include "base/temp_file.h"

// The user's temporary folder with its trailing backslash, or ".\" when it has no usable path.
WideString TempFolderOrCurrent();

// A file not found as named is looked for in the temporary folder: false when that path does not fit.
[[nodiscard]] bool ParamFileInFolder(const wchar_t* folder, const wchar_t* named, wchar_t* out, std::size_t capacity);

// Writes the text in the byte form every reader of parameter files expects (see ParamFileBytes).
[[nodiscard]] int WriteParamFile(TempFile& file, const WideString& text);
