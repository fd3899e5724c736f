#include <windows.h>

#include <new>
#include <utility>
#include <vector>

#include "base/unique_handle.h"
#include "base/windows_version.h"
#include "setupdata/setup_data_file.h"
#include "setupdata/setup_data_parser.h"

bool SetupDataFile::Open(const wchar_t* path)
{
    Close();
    if (path == nullptr || path[0] == L'\0') return false;
    // Full sharing: a driver installer that holds the file open, even for writing or deleting, must not make
    // every answer empty (which would withdraw the icon).
    UniqueKernelHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0) return false;
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(file.get(), static_cast<std::uint64_t>(size.QuadPart), bytes)) return false;
    return OpenOwnedBytes(std::move(bytes));
}

bool ReadFileBytes(void* file, std::uint64_t size, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    if (size > kMaxSetupDataBytes) return false;
    try {
        bytes.reserve(static_cast<std::size_t>(size) + 1);  // the reader's terminating zero
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // no memory: unreadable for now
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(bytes.size() - done);
        if (!ReadFile(static_cast<HANDLE>(file), bytes.data() + done, want, &got, nullptr)) return false;
        if (got == 0) {
            SetLastError(ERROR_SUCCESS);  // the file ended sooner: it was cut while it was read
            return false;
        }
        done += got;
    }
    return true;
}

PlatformFacts PlatformFacts::OfThisSystem()
{
    PlatformFacts facts;
    const WindowsVersion version = ReadWindowsVersion();
    facts.platformId = version.platformId;
    facts.majorVersion = version.major;
    facts.minorVersion = version.minor;
    facts.build64 = sizeof(void*) == 8;
    wchar_t dir[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    if (n > 0 && n < MAX_PATH) facts.systemDir = dir;
    return facts;
}
