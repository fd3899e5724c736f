#pragma once
// Files of a test: bytes read and written whole, parameter files, presence.
#include <string>

namespace testenv {

// A file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::wstring& path);
// Writes a file's bytes, replacing it (for setup data, data files and model data files of a test).
bool WriteBytes(const std::wstring& path, const std::string& bytes);
// Writes a parameter file in the temporary folder (UTF-16LE text plus a zero character) and returns its full
// path.
std::wstring WriteParamFile(const std::wstring& fileName, const std::wstring& text);
bool FileExistsAt(const std::wstring& path);

}  // namespace testenv
