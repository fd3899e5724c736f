#pragma once
// Where the tests find things, as Windows programs in the prefix see them: the program under test, the kit,
// the test tools, the build folder and the temporary folder.
#include <string>

namespace testenv {

// A Unix path as Windows programs in the prefix see it (drive Z: maps the Unix root).
std::wstring ToWindowsPath(const std::string& unixPath);
std::wstring ProgramPath();  // the Q_S40IC.EXE under test
std::wstring KitPath(const std::wstring& file);
std::wstring ToolPath(const std::wstring& file);   // the test tools next to the test programs
std::wstring BuildPath(const std::wstring& file);  // a file in the build folder of the tests
// Temporary folder of the prefix's user, with its trailing backslash.
std::wstring TempFolder();

}  // namespace testenv
