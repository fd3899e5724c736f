// Sizes that every layer relies on, pinned at compile time. The test bench may run a 64-bit build of these
// sources, so for the 32-bit layouts the i686 build's assertions here are the proof. Nothing in this file
// runs.
#include <windows.h>

// The instance map and the parameter files are shared with programs of either bitness: UTF-16 units and
// records of fixed byte offsets, whatever the build.
static_assert(sizeof(wchar_t) == 2, "texts in parameter files and the instance map are UTF-16 units");

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(OSVERSIONINFOW) == 276 && sizeof(OSVERSIONINFOA) == 148,
              "the version is asked with OSVERSIONINFOW and OSVERSIONINFOA");
static_assert(sizeof(HWND) == 4 && sizeof(HKEY) == 4 && sizeof(void*) == 4, "a 32-bit program");
#endif
