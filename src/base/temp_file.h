#pragma once
// Parameter files and other unique temporary files ("Q_S" prefix in the user's temporary folder).
#include <windows.h>

#include <memory>

#include "base/unique_handle.h"

class TempFile {
public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int CreateName();
    int Write(const void* data, DWORD byteCount, DWORD* bytesWritten);
    int ReadAll(const wchar_t* path, BYTE** data = nullptr, DWORD* dataSize = nullptr);
    int Close();
    int Delete();
    void Release();

    // Full path of the file, or null when the object holds none.
    const wchar_t* Name() const noexcept { return m_pszName.get(); }

private:
    UniqueKernelHandle m_hFile;
    DWORD m_nNameLength = 0;
    std::unique_ptr<wchar_t[]> m_pszName;
    std::unique_ptr<BYTE[]> m_pData;
    DWORD m_nDataSize = 0;
};
