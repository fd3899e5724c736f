// Unique temporary files against the real temporary folder of the prefix.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "base/temp_file.h"
#include "support/files.h"
#include "support/paths.h"

namespace {

std::wstring Lower(std::wstring text)
{
    for (wchar_t& ch : text) ch = static_cast<wchar_t>(std::towlower(ch));
    return text;
}

// The system picks the hexadecimal part, and Wine writes it in lower case: compare without case.
void ExpectUniqueTempName(const wchar_t* name)
{
    ASSERT_NE(name, nullptr);
    const std::wstring path = Lower(name);
    const std::wstring folder = Lower(testenv::TempFolder());
    EXPECT_EQ(path.substr(0, folder.size()), folder);
    EXPECT_EQ(path.substr(folder.size(), 3), L"q_s");
    EXPECT_EQ(path.substr(path.size() - 4), L".tmp");
}

}  // namespace

TEST(TempFile, WriteReadDelete)
{
    const char content[] = "a\0b\0\0\0c";  // zero bytes inside, odd length: the bytes go through untouched
    TempFile writer;
    DWORD written = 99;
    ASSERT_EQ(writer.Write(content, sizeof content - 1, &written), 1);
    EXPECT_EQ(written, sizeof content - 1);
    ExpectUniqueTempName(writer.Name());
    const std::wstring path = writer.Name();
    ASSERT_TRUE(testenv::FileExistsAt(path));

    TempFile reader;
    BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(reader.ReadAll(path.c_str(), &data, &size), 1);
    ASSERT_EQ(size, sizeof content - 1 + 2);
    const std::string expected = std::string(content, sizeof content - 1) + '\0' + '\0';
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), expected);
    EXPECT_EQ(std::wstring(reader.Name()), path);
    EXPECT_EQ(reader.ReadAll(path.c_str()), 1) << "out parameters may be omitted";

    EXPECT_EQ(reader.Delete(), 1);
    EXPECT_FALSE(testenv::FileExistsAt(path));
    EXPECT_EQ(reader.Delete(), 1) << "nothing left to delete is no failure";
    EXPECT_EQ(reader.ReadAll(path.c_str(), &data, &size), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(reader.Name(), nullptr);
}

TEST(TempFile, DestroyingNeverDeletes)
{
    std::wstring path;
    {
        TempFile file;
        ASSERT_EQ(file.CreateName(), 1);
        path = file.Name();
    }
    EXPECT_TRUE(testenv::FileExistsAt(path));
    DeleteFileW(path.c_str());
}

TEST(TempFile, CreateNameMakesANewEmptyFileEachTime)
{
    TempFile first, second;
    ASSERT_EQ(first.CreateName(), 1);
    ASSERT_EQ(second.CreateName(), 1);
    ExpectUniqueTempName(first.Name());
    EXPECT_NE(std::wstring(first.Name()), std::wstring(second.Name()));
    BYTE* data = nullptr;
    DWORD size = 0;
    TempFile reader;
    ASSERT_EQ(reader.ReadAll(first.Name(), &data, &size), 1);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(first.Delete(), 1);
    EXPECT_EQ(second.Delete(), 1);
    EXPECT_FALSE(testenv::FileExistsAt(reader.Name()));
}

TEST(TempFile, RefusesWhatItCannotDo)
{
    TempFile file;
    DWORD written = 7;
    const char byte = 'a';
    EXPECT_EQ(file.Write(nullptr, 1, &written), 0);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(file.Write(&byte, 0, &written), 0);
    EXPECT_EQ(file.Write(&byte, 1, nullptr), 0);
    EXPECT_EQ(file.Name(), nullptr) << "no file is made for a refused write";
    EXPECT_EQ(file.ReadAll(nullptr), 0);
    EXPECT_EQ(file.ReadAll((testenv::TempFolder() + L"Q_S_no_such_file.tmp").c_str()), 0);
    EXPECT_EQ(file.Name(), nullptr);
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(file.Delete(), 1);
}
