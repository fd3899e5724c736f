#include "base/temp_file.h"

#include <cwchar>
#include <new>

TempFile::~TempFile() = default;

int TempFile::CreateName()
{
    Close();
    Release();

    // A probe without a buffer gives the folder's length with its terminator.
    const DWORD folderLength = GetTempPathW(0, nullptr);
    if (folderLength == 0) return 0;
    std::unique_ptr<wchar_t[]> folder(new (std::nothrow) wchar_t[folderLength]());
    if (!folder) return 0;
    const DWORD got = GetTempPathW(folderLength, folder.get());
    if (got == 0 || got >= folderLength) return 0;

    const DWORD nameCapacity = folderLength + MAX_PATH;
    std::unique_ptr<wchar_t[]> name(new (std::nothrow) wchar_t[nameCapacity]());
    if (!name) return 0;
    if (GetTempFileNameW(folder.get(), L"Q_S", 0, name.get()) == 0 || name[0] == L'\0') return 0;
    m_nNameLength = static_cast<DWORD>(wcsnlen(name.get(), nameCapacity));
    m_pszName = std::move(name);
    return 1;
}

int TempFile::Write(const void* data, DWORD byteCount, DWORD* bytesWritten)
{
    if (bytesWritten != nullptr) *bytesWritten = 0;
    if (data == nullptr || byteCount == 0 || bytesWritten == nullptr) return 0;
    if (!CreateName()) return 0;

    // Replaces the empty file that made the name unique.
    const HANDLE file = CreateFileW(m_pszName.get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    m_hFile.reset(file);

    // A short write would hand the reader a cut parameter file, so only the whole content counts.
    const bool written = WriteFile(m_hFile.get(), data, byteCount, bytesWritten, nullptr) && *bytesWritten == byteCount;
    if (!written) Delete();
    Close();
    return written ? 1 : 0;
}

int TempFile::ReadAll(const wchar_t* path, BYTE** data, DWORD* dataSize)
{
    if (data != nullptr) *data = nullptr;
    if (dataSize != nullptr) *dataSize = 0;
    if (path == nullptr) return 0;
    Close();
    Release();

    const std::size_t pathLength = std::wcslen(path);
    std::unique_ptr<wchar_t[]> name(new (std::nothrow) wchar_t[pathLength + 1]);
    if (!name) return 0;
    std::wmemcpy(name.get(), path, pathLength + 1);

    // The handle is a local owner: every early return below closes it and drops the blocks.
    UniqueKernelHandle file(CreateFileW(name.get(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!file) return 0;
    LARGE_INTEGER fileSize = {};
    if (!GetFileSizeEx(file.get(), &fileSize) || fileSize.QuadPart < 0 || fileSize.QuadPart > MAXDWORD - 2) return 0;
    const auto size = static_cast<DWORD>(fileSize.QuadPart);
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size + 2]());
    if (!block) return 0;
    DWORD read = 0;
    if (!ReadFile(file.get(), block.get(), size, &read, nullptr) || read != size) return 0;

    m_nNameLength = static_cast<DWORD>(pathLength);
    m_pszName = std::move(name);
    m_pData = std::move(block);
    m_nDataSize = size + 2;
    if (data != nullptr) *data = m_pData.get();
    if (dataSize != nullptr) *dataSize = m_nDataSize;
    return 1;
}

int TempFile::Close()
{
    if (!m_hFile) return 1;
    // Closed by hand rather than by the owner, because the caller learns whether closing failed.
    return CloseHandle(m_hFile.release()) ? 1 : 0;
}

int TempFile::Delete()
{
    if (!Close()) return 0;
    if (m_pszName) {
        WIN32_FIND_DATAW found;
        UniqueFind search(FindFirstFileW(m_pszName.get(), &found));
        if (search && !DeleteFileW(m_pszName.get())) return 0;
    }
    return 1;
}

void TempFile::Release()
{
    m_pszName.reset();
    m_pData.reset();
    m_nNameLength = 0;
    m_nDataSize = 0;
}
