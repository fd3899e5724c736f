// The popup menu's text rules: the separator list, upper-casing, containment and path splitting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/menu_text.h"

namespace {

// The shown-item positions (1-based) that get a separator when `shown` items are appended in turn.
std::vector<long> SeparatorPositions(const std::wstring& text, long shown)
{
    // The list is read once, in the constructor. TakeSeparatorBefore then moves on through it, so
    // one list serves one run of counts, rising from 1.
    SeparatorList list(text.c_str());
    std::vector<long> positions;
    for (long count = 1; count <= shown; ++count)
        if (list.TakeSeparatorBefore(count)) positions.push_back(count);
    return positions;
}

// Counting(1, 3) gives "1,2,3".
std::wstring Counting(int from, int to)
{
    std::wstring text;
    for (int i = from; i <= to; ++i) text += (text.empty() ? L"" : L",") + std::to_wstring(i);
    return text;
}

struct SeparatorCase {
    const wchar_t* text;
    long shown;
    std::vector<long> expected;
};

}  // namespace

TEST(SeparatorList, FollowsTheListInAscendingOrder)
{
    // Only the current slot is compared with the count, and it is left behind only on a match. In
    // "3,2" the 3 matches at count 3; the 2 then waits for a count that has passed. A slot of 0,
    // as "x" gives, never matches and blocks all behind it, and so does the 9 in "2,9,3" with four
    // items shown.
    const SeparatorCase cases[] = {
        {L"", 5, {}},
        {L"1", 3, {1}},
        {L"2,4", 4, {2, 4}},
        {L"3,6", 6, {3, 6}},
        {L"3,2", 4, {3}},
        {L"x,2", 4, {}},
        {L"0,1", 4, {}},
        {L"-1,1", 4, {}},
        {L"1,1,2", 4, {1}},
        {L"2,9,3", 4, {2}},
        {L" +2,\t3", 4, {2, 3}},
        {L"2abc,3.5,4", 5, {2, 3, 4}},
        {L"1,,2", 4, {1}},                   // an empty piece takes its slot as 0
        {L"99999999999999999999,1", 4, {}},  // overflow leaves the slot 0
        {L"2147483647,1", 4, {}},
        {L"5", 4, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SeparatorPositions(c.text, c.shown), c.expected) << c.text;
}

TEST(SeparatorList, ReadsAtMost79Pieces)
{
    std::vector<long> first79;
    for (long i = 1; i <= 79; ++i) first79.push_back(i);
    EXPECT_EQ(SeparatorPositions(Counting(1, 80), 80), first79);
    const SeparatorList list(Counting(1, 80).c_str());
    // Slots count from 0, so slot 78 holds the 79th piece. The 80th piece is dropped and slot 79
    // reads as 0.
    EXPECT_EQ(list.Slot(78), 79);
    EXPECT_EQ(list.Slot(79), 0);
}

TEST(SeparatorList, TextOf260CharactersGivesNoSeparator)
{
    // 2 + 257 + 1 = 260 characters. A text this long is refused as a whole: even the "1" at its
    // start gives no separator.
    std::wstring text = L"1," + std::wstring(257, L' ') + L"2";
    ASSERT_EQ(text.size(), 260u);
    EXPECT_TRUE(SeparatorPositions(text, 3).empty());
    text.erase(2, 1);  // 259 characters fit
    EXPECT_EQ(SeparatorPositions(text, 3), (std::vector<long>{1, 2}));
}

TEST(MenuText, UpperCasesOnlyAToZ)
{
    // The brackets, braces, "@" and "`" are direct neighbours of the letter ranges in ASCII, so a
    // range that is one too wide would change them.
    wchar_t text[] = L"order.Exe /menu \u00e4\u00df\u0431 [az]{AZ}@`";
    UpperAsciiInPlace(text);
    EXPECT_STREQ(text, L"ORDER.EXE /MENU \u00e4\u00df\u0431 [AZ]{AZ}@`");
    UpperAsciiInPlace(nullptr);
}

TEST(MenuText, ContainsExactSubstrings)
{
    // The comparison respects case, so a caller that wants to ignore it upper-cases the text
    // first.
    EXPECT_TRUE(ContainsText(L"C:\\KIT\\Q_SUPD.EXE /silent", L"Q_SUPD.EXE"));
    EXPECT_FALSE(ContainsText(L"C:\\KIT\\q_supd.exe /silent", L"Q_SUPD.EXE"));
    EXPECT_FALSE(ContainsText(nullptr, L"A"));
    EXPECT_FALSE(ContainsText(L"A", nullptr));
}

TEST(MenuText, FileNameAfterTheLastBackslash)
{
    EXPECT_STREQ(AfterLastBackslash(L"C:\\Prog\\Order.exe"), L"Order.exe");
    EXPECT_STREQ(AfterLastBackslash(L"C:\\Prog\\"), L"");
    // Null tells that there is no backslash at all, empty text that nothing follows the last one.
    // A forward slash does not count here, though SplitPath accepts it.
    EXPECT_EQ(AfterLastBackslash(L"Order.exe"), nullptr);
    EXPECT_EQ(AfterLastBackslash(L"C:/Prog/Order.exe"), nullptr);
}

TEST(MenuText, SplitsPathsLikeTheRuntime)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* drive;
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* extension;
    };
    // The four parts joined give the path again. Only the last dot after the last slash starts the
    // extension: "a.b.c" gives "a.b" and ".c", and the dot in "dir.d" stays in the folder. A
    // server path has no drive.
    const Case cases[] = {
        {L"C:\\windows\\system32\\spool\\DRIVERS\\x64\\3\\Q_SUPD.EXE", L"C:",
         L"\\windows\\system32\\spool\\DRIVERS\\x64\\3\\", L"Q_SUPD", L".EXE"},
        {L"Q_SUPD.EXE", L"", L"", L"Q_SUPD", L".EXE"},
        {L"C:upd.exe", L"C:", L"", L"upd", L".exe"},
        {L"\\\\server\\share\\a.b.c", L"", L"\\\\server\\share\\", L"a.b", L".c"},
        {L"D:/tools/upd", L"D:", L"/tools/", L"upd", L""},
        {L"C:\\dir.d\\noext", L"C:", L"\\dir.d\\", L"noext", L""},
        {L"C:\\folder\\", L"C:", L"\\folder\\", L"", L""},
        {L"", L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        const PathParts parts = SplitPath(c.path);
        EXPECT_STREQ(parts.drive, c.drive) << c.path;
        EXPECT_STREQ(parts.folder, c.folder) << c.path;
        EXPECT_STREQ(parts.name, c.name) << c.path;
        EXPECT_STREQ(parts.extension, c.extension) << c.path;
    }
}

TEST(MenuText, SplitPartsAreCutAtTheirCapacity)
{
    const std::wstring longName(300, L'n');
    const PathParts parts = SplitPath((L"C:\\" + longName + L".exe").c_str());
    // The name keeps 255 characters, and cutting it does not disturb the extension behind it.
    EXPECT_EQ(std::wstring(parts.name), std::wstring(255, L'n'));
    EXPECT_STREQ(parts.extension, L".exe");
}

TEST(MenuText, SplitTellsWhetherAPartWasCut)
{
    struct Case {
        std::wstring path;
        bool cut;
    };
    // Both backslashes count towards the length: folder(255) is 253 letters between them and just
    // fits.
    const auto folder = [](std::size_t length) { return L"\\" + std::wstring(length - 2, L'f') + L"\\"; };
    // The dot belongs to the extension, so 255 letters behind it make 256 characters and are cut,
    // while a name of 255 still fits.
    const Case cases[] = {
        {L"C:" + folder(255) + L"Q_SUPD.EXE", false},
        {L"C:" + folder(256) + L"Q_SUPD.EXE", true},
        {L"C:\\Drv\\" + std::wstring(255, L'n') + L".EXE", false},
        {L"C:\\Drv\\Q_SUPD." + std::wstring(255, L'e'), true},
        {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitPath(c.path.c_str()).cut, c.cut) << c.path.size();
}
