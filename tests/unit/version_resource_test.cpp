// The built program carries its version resource, with the build's project version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bench.h"

TEST(VersionResource, TheProgramCarriesTheProjectVersion)
{
    const std::wstring program = bench::ProgramPath();
    DWORD handle = 0;
    // A size of zero means the version data could not be read, so the fatal assertion stops the
    // test before an empty buffer is queried.
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block.data()));
    // VerQueryValueW returns a pointer into block, so the text is copied out; a missing or empty
    // entry gives an empty string, which fails the comparison below.
    const auto text = [&block](const wchar_t* name) {
        void* value = nullptr;
        UINT length = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        return VerQueryValueW(block.data(), path.c_str(), &value, &length) && length > 0
                   ? std::wstring(static_cast<const wchar_t*>(value))
                   : std::wstring();
    };
    const std::string expected = QS_PROJECT_VERSION;
    // Widens character by character, which is only correct while the version is plain ASCII.
    EXPECT_EQ(text(L"FileVersion"), std::wstring(expected.begin(), expected.end()));
    EXPECT_EQ(text(L"ProductVersion"), std::wstring(expected.begin(), expected.end()));
    EXPECT_EQ(text(L"ProductName"), L"KOLBA Lumetra 3");
    EXPECT_EQ(text(L"CompanyName"), L"KOLBA");
    EXPECT_EQ(text(L"OriginalFilename"), L"Q_S40IC.EXE");
}
