// The parameter-file layouts this program writes, as text and byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/param_file_layout.h"

namespace {

using Bytes = std::vector<unsigned char>;

// ASCII text as the UTF-16LE bytes a reader expects, with the one zero character at the end.
Bytes Utf16LeOf(const std::string& ascii)
{
    Bytes bytes;
    // The high byte is 0 for ASCII only: "P" becomes 0x50 0x00.
    for (const char ch : ascii) {
        bytes.push_back(static_cast<unsigned char>(ch));
        bytes.push_back(0);
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

}  // namespace

TEST(ParamFileLayout, StatusWindowForPreferencesIs72Bytes)
{
    const WideString text = FormatStatusWindowParams(L"P1", L"USB001", L"1234", true);
    EXPECT_EQ(text, L"/P2 \"P1\"\n/O6 \"USB001\"\n/M4 \"1234\"\n/E");
    const Bytes bytes = ParamFileBytes(text);
    // The lines have 9, 13, 11 and 2 characters, 35 in all; with the zero character 36 * 2 = 72
    // bytes.
    ASSERT_EQ(bytes.size(), 72u);
    EXPECT_EQ(bytes, Utf16LeOf("/P2 \"P1\"\n/O6 \"USB001\"\n/M4 \"1234\"\n/E"));
}

TEST(ParamFileLayout, StatusWindowEndsWithTheLineFeed)
{
    const WideString text = FormatStatusWindowParams(L"P1", L"USB001", L"1234", false);
    EXPECT_EQ(text, L"/P2 \"P1\"\n/O6 \"USB001\"\n/M4 \"1234\"\n");
    const Bytes bytes = ParamFileBytes(text);
    ASSERT_EQ(bytes.size(), 68u);
    // Without "/E" the line feed after "/M4" stays: 33 characters and the zero are 68 bytes, the
    // last four being the line feed and the zero.
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{'\n', 0, 0, 0}));
}

TEST(ParamFileLayout, CountsAreLengthsInCharacters)
{
    // The quotes inside the value are not escaped, so the count tells where it ends: 4 + 1 + 5 =
    // 10 characters.
    EXPECT_EQ(FormatStatusWindowParams(L"Caf\u00e9 \"A/B\"", L"", L"\u4e2d", false),
              L"/P10 \"Caf\u00e9 \"A/B\"\"\n/O0 \"\"\n/M1 \"\u4e2d\"\n");
}

TEST(ParamFileLayout, SuiteProgramLayout)
{
    // This layout has no counts and no line feed at the end. The first argument is written as it
    // is; when empty, its line remains.
    EXPECT_EQ(FormatSuiteProgramParams(L"/X \"1\"", L"P1", L"1234", L"Drv", L"USB001"),
              L"/X \"1\"\n/P \"P1\"\n/M \"1234\"\n/D \"Drv\"\n/O \"USB001\"");
    EXPECT_EQ(FormatSuiteProgramParams(L"", L"P1", L"", L"", L""), L"\n/P \"P1\"\n/M \"\"\n/D \"\"\n/O \"\"");
}

TEST(ParamFileLayout, BytesAreLittleEndianUtf16WithOneZeroCharacter)
{
    EXPECT_EQ(ParamFileBytes(L""), (Bytes{0, 0}));
    // No byte-order mark is put in front, and U+FEFF within the text is written like any other
    // character.
    EXPECT_EQ(ParamFileBytes(L"\u4e2dA\uFEFF"), (Bytes{0x2d, 0x4e, 'A', 0, 0xFF, 0xFE, 0, 0}));
}

TEST(ParamFileLayout, BytesReadBackAsTextUpToTheFirstZeroCharacter)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::wstring text;
    };
    // Reading takes the low byte first, and a single last byte counts as a character with high
    // byte 0.
    const Case cases[] = {
        {"written by this program", ParamFileBytes(L"/P \"a\"\n/E"), L"/P \"a\"\n/E"},
        {"empty file", {}, L""},
        {"byte-order mark kept",
         {0xFF, 0xFE, 'A', 0},
         L"\xFEFF"
         L"A"},
        {"stops at the zero", {'A', 0, 0, 0, 'B', 0}, L"A"},
        {"odd last byte", {'A', 0, 'B'}, L"AB"},
        {"high units", {0x34, 0x12, 0x00, 0xD8}, L"\x1234\xD800"},
    };
    for (const auto& c : cases) EXPECT_EQ(ParamFileText(c.bytes.data(), c.bytes.size()), c.text) << c.what;
    // A null pointer gives empty text whatever size comes with it.
    EXPECT_EQ(ParamFileText(nullptr, 4), L"");
}
