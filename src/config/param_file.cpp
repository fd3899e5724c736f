#include "config/param_file.h"

#include <windows.h>

#include <vector>

#include "config/param_file_layout.h"

WideString TempFolderOrCurrent()
{
    wchar_t folder[kTextCapacity] = {};
    const DWORD length = GetTempPathW(static_cast<DWORD>(kTextCapacity), folder);
    if (length == 0 || length >= kTextCapacity) return L".\\";
    return folder;
}

bool ParamFileInFolder(const wchar_t* folder, const wchar_t* named, wchar_t* out, std::size_t capacity)
{
    return FormatBounded(out, capacity, L"%ls%ls", folder, named);
}

int WriteParamFile(TempFile& file, const WideString& text)
{
    const std::vector<unsigned char> bytes = ParamFileBytes(text);
    DWORD written = 0;
    return file.Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written);
}
