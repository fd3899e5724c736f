// Language section choice: the pure rules over tables, then the whole selection against real data files
// and dummy resource libraries in the prefix's temporary folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "base/bounded_text.h"
#include "base/unique_handle.h"
#include "config/language.h"
#include "support/paths.h"
#include "support/text.h"

namespace {

using Lines = std::vector<std::wstring>;

// Each entry as "section=primary,sub", leaving out what is absent, entries joined with "|".
std::wstring Describe(const LanguageEntry* entries, std::size_t count)
{
    std::wstring text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += L'|';
        text += entries[i].m_pszSection;
        if (entries[i].m_pszPrimary != nullptr) text += std::wstring(L"=") + entries[i].m_pszPrimary;
        if (entries[i].m_pszSub != nullptr) text += std::wstring(L",") + entries[i].m_pszSub;
    }
    return text;
}

// The section's text as the profile call delivers it: every line ends with a zero.
std::wstring SectionText(const Lines& lines)
{
    std::wstring text;
    for (const auto& line : lines) text += line + L'\0';
    return text;
}

std::wstring SectionName(const std::wstring& line)
{
    return line.substr(0, line.find(L'='));
}

// count entries like "LANG101=1,1"; only the last one is English.
Lines ManyEntries(int count)
{
    Lines lines;
    for (int i = 1; i < count; ++i)
        lines.push_back(L"LANG" + std::to_wstring(100 + i) + L"=" + std::to_wstring(i % 8) + L",1");
    lines.push_back(L"LAST=9,1");
    return lines;
}

struct ChoiceCase {
    Lines lines;
    LANGID langId;
    const wchar_t* expected;
};
const ChoiceCase kChoiceCases[] = {
    {{L"DEU=7,1", L"CHE=7,2"}, 0x807, L"CHE"},              // exact match after an earlier same primary
    {{L"DEU=7,1", L"CHE=7,2"}, 0xC07, L"DEU"},              // other sublanguage: first of the primary
    {{L"ENG=9,2", L"DEU=7,1", L"CHE=7,2"}, 0xC07, L"DEU"},  // a primary match replaces a noted English one
    {{L"DEU=7,1", L"ENG=9,2", L"USA=9,1"}, 0x411, L"ENG"},  // absent: first English
    {{L"DEU=7,1", L"FRA=c,1"}, 0x411, L"DEU"},              // nothing fits: first entry
    {{L"FRA=c,1", L"USA=0x09,0x01"}, 0x409, L"USA"},
    {{L"FRA=c,1", L"GBR=9,2", L"USA=09,01"}, 0x409, L"USA"},
    {{L"NOEQ", L"USA=9,1"}, 0x0000, L"NOEQ"},             // no "=": primary 0, sub 0
    {{L"X=9,2,1", L"Y=9,1,United States"}, 0x409, L"Y"},  // the third field is not the sub text
};

}  // namespace

TEST(LanguageRules, ParseHexWord)
{
    struct Case {
        const wchar_t* text;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {nullptr, 0},       {L"", 0},    {L"9", 9},  {L"09", 9},        {L"0x09", 9},
        {L"0X1f", 0x1F},    {L"c", 12},  {L"C", 12}, {L"ffff", 0xFFFF}, {L"10000", 0},
        {L"12345", 0x2345}, {L" 7 ", 7}, {L"g1", 1}, {L"1-2", 0x12},    {L"xyz", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseHexWord(c.text), c.expected) << (c.text != nullptr ? testenv::Narrow(c.text) : "(null)");
}

TEST(LanguageRules, SplitEntries)
{
    struct Case {
        std::wstring text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {SectionText({L"DEU=7,1"}), L"DEU=7,1"},
        {SectionText({L"NOEQ"}), L"NOEQ"},
        {SectionText({L"A=9"}), L"A=9"},
        {SectionText({L"A=9,1,United States,x"}), L"A=9,1"},  // text after the second "," is ignored
        {SectionText({L"A=,"}), L"A=,"},
        {SectionText({L"A=9,1", L"B=0x07", L"C"}), L"A=9,1|B=0x07|C"},
        {std::wstring(L"A=9") + L'\0' + L"B", L"A=9"},  // a tail without its zero is no entry
        {L"", L""},
    };
    for (auto c : cases) {
        LanguageEntry entries[4];
        const std::size_t count = SplitLanguageEntries(c.text.data(), c.text.size(), entries, 4);
        EXPECT_EQ(Describe(entries, count), c.expected);
    }
    std::wstring two = SectionText({L"A=1", L"B=2"});
    LanguageEntry one[1];
    EXPECT_EQ(SplitLanguageEntries(two.data(), two.size(), one, 1), 1u) << "never more than the room given";
}

TEST(LanguageRules, SectionBufferDoublesUntilTheSectionFits)
{
    // Answers as the profile call does for a section of `length` characters.
    class Section final : public LanguageSectionSource {
    public:
        explicit Section(std::size_t length) : m_text(SectionText({std::wstring(length - 5, L'N') + L"=9,1"})) {}
        std::size_t Read(wchar_t* buffer, std::size_t capacity) override
        {
            m_asked.push_back(capacity);
            if (m_text.size() + 1 >= capacity) return capacity - 2;  // cut, double zero at the end
            std::copy(m_text.begin(), m_text.end(), buffer);
            return m_text.size();
        }
        std::wstring m_text;
        std::vector<std::size_t> m_asked;
    };
    struct Case {
        std::size_t length;
        std::vector<std::size_t> asked;
    };
    const Case cases[] = {
        {100, {130}},
        {128, {130, 260}},  // one that just fits is read again
        {300, {130, 260, 520}},
        {2000, {130, 260, 520, 1040, 2080}},
    };
    for (const auto& c : cases) {
        Section section(c.length);
        LanguageSectionText text;
        ASSERT_EQ(ReadLanguageSectionFrom(section, text), 0) << c.length;
        EXPECT_EQ(section.m_asked, c.asked) << c.length;
        EXPECT_EQ(std::wstring(text.m_pszText.get(), text.m_nLength), section.m_text) << c.length;
    }
    // A section of megabytes is no language list: unreadable, after buffers of at most half a million characters.
    Section huge(2000000);
    LanguageSectionText text;
    EXPECT_EQ(ReadLanguageSectionFrom(huge, text), -3);
    EXPECT_LE(huge.m_asked.back(), std::size_t{1} << 19);
}

TEST(LanguageRules, ChooseEntry)
{
    for (const auto& c : kChoiceCases) {
        std::wstring text = SectionText(c.lines);
        LanguageEntry entries[4];
        const std::size_t count = SplitLanguageEntries(text.data(), text.size(), entries, 4);
        const wchar_t* chosen = ChooseLanguageEntry(entries, count, c.langId);
        ASSERT_NE(chosen, nullptr);
        EXPECT_STREQ(chosen, c.expected) << std::hex << c.langId;
    }
    EXPECT_EQ(ChooseLanguageEntry(nullptr, 0, 0x409), nullptr);
}

namespace {

// A folder of its own in the temporary folder holding one data file and dummy resource libraries.
class LanguageFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = testenv::TempFolder() + L"qs_language_test\\";
        CreateDirectoryW(m_folder.c_str(), nullptr);
        m_dataFile = m_folder + L"MODEL.DAT";
    }
    void TearDown() override
    {
        RemoveLibraries();
        DeleteFileW(m_dataFile.c_str());
        RemoveDirectoryW(m_folder.c_str());
    }

    // The "Language" section holds the lines; every section they name has "ResDll" = name + ".DLL" and the keys.
    void WriteDataFile(const Lines& lines, const std::wstring& keys = L"")
    {
        std::wstring text = L"\xFEFF[Language]\r\n";
        for (const auto& line : lines) text += line + L"\r\n";
        for (const auto& line : lines)
            text += L"[" + SectionName(line) + L"]\r\nResDll=" + SectionName(line) + L".DLL\r\n" + keys;
        WriteFile(m_dataFile, text);
    }
    void AddLibraries(const Lines& names)
    {
        for (const auto& name : names) {
            m_libraries.push_back(m_folder + name + L".DLL");
            WriteFile(m_libraries.back(), L"");
        }
    }
    void RemoveLibraries()
    {
        for (const auto& path : m_libraries) DeleteFileW(path.c_str());
        m_libraries.clear();
    }

    static void WriteFile(const std::wstring& path, const std::wstring& text)
    {
        UniqueKernelHandle file(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file) << testenv::Narrow(path);
        DWORD written = 0;
        ASSERT_TRUE(
            ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr));
    }

    std::wstring m_folder;
    std::wstring m_dataFile;
    std::vector<std::wstring> m_libraries;
};

}  // namespace

TEST_F(LanguageFiles, ReadSectionGrowsUntilItFits)
{
    // Single entries around the first (130 characters) and second (260) buffer sizes, then a long section.
    for (const std::size_t length : {127u, 128u, 129u, 130u, 131u, 257u, 258u, 259u, 260u, 261u}) {
        const Lines lines = {std::wstring(length - 5, L'N') + L"=9,1"};  // plus its zero: length characters
        WriteDataFile(lines);
        LanguageSectionText section;
        ASSERT_EQ(ReadLanguageSection(m_dataFile.c_str(), section), 0) << length;
        EXPECT_EQ(section.m_nEntries, 1u) << length;
        EXPECT_EQ(std::wstring(section.m_pszText.get(), section.m_nLength), SectionText(lines)) << length;
    }
    const Lines many = ManyEntries(40);
    WriteDataFile(many);
    LanguageSectionText section;
    ASSERT_EQ(ReadLanguageSection(m_dataFile.c_str(), section), 0);
    EXPECT_EQ(section.m_nEntries, 40u);
    EXPECT_EQ(std::wstring(section.m_pszText.get(), section.m_nLength), SectionText(many));
}

TEST_F(LanguageFiles, MissingOrEmptySectionFails)
{
    wchar_t section[kTextCapacity] = L"x";
    LanguageSectionText text;
    EXPECT_EQ(ReadLanguageSection((m_folder + L"ABSENT.DAT").c_str(), text), -1);
    EXPECT_EQ(PickLanguageSection(section, kTextCapacity, (m_folder + L"ABSENT.DAT").c_str(), 0x409), -1);
    EXPECT_STREQ(section, L"");
    WriteDataFile({});
    EXPECT_EQ(ReadLanguageSection(m_dataFile.c_str(), text), -1);
    EXPECT_EQ(SelectLanguageSection(section, kTextCapacity, m_dataFile.c_str()), -1);
    WriteFile(m_dataFile, L"\xFEFF[Other]\r\nResDll=X.DLL\r\n");
    EXPECT_EQ(PickFirstUsableSection(section, kTextCapacity, m_dataFile.c_str()), -1);
}

TEST_F(LanguageFiles, PickForLanguage)
{
    std::vector<ChoiceCase> cases(std::begin(kChoiceCases), std::end(kChoiceCases));
    cases.push_back({{L"DEU=7,1", L"CHE = 7, 2"}, 0x807, L"CHE"});  // as the profile call trims and rebuilds it
    cases.push_back({ManyEntries(40), 0x409, L"LAST"});             // all entries of a long section take part
    for (const auto& c : cases) {
        WriteDataFile(c.lines);
        wchar_t section[kTextCapacity] = L"";
        EXPECT_EQ(PickLanguageSection(section, kTextCapacity, m_dataFile.c_str(), c.langId), 0);
        EXPECT_STREQ(section, c.expected) << std::hex << c.langId;
    }
}

TEST_F(LanguageFiles, ResDllExistsInDataFileFolder)
{
    AddLibraries({L"DEU"});
    const std::wstring library = m_folder + L"DEU.DLL";
    struct Case {
        const wchar_t* value;
        const wchar_t* dataFile;
        int expected;
    };
    const Case cases[] = {
        {L"DEU.DLL", m_dataFile.c_str(), 1},
        {L"deu.dll", m_dataFile.c_str(), 1},
        {L"FRA.DLL", m_dataFile.c_str(), 0},
        {L"", m_dataFile.c_str(), 0},  // the folder alone, ending in a backslash
        {nullptr, m_dataFile.c_str(), 0},
        {library.c_str(), L"MODEL.DAT", 1},  // no folder in the data file's name:
                                             // the value alone
        {L"DEU.DLL", L"MODEL.DAT", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResDllExists(c.value, c.dataFile), c.expected)
            << (c.value != nullptr ? testenv::Narrow(c.value) : "(null)") << " in " << testenv::Narrow(c.dataFile);
    const std::wstring longName(kTextCapacity, L'L');
    EXPECT_EQ(ResDllExists(L"DEU.DLL", (m_folder + longName + L"\\MODEL.DAT").c_str()), 0);
}

TEST_F(LanguageFiles, SelectFallsBackToEnglishThenFirstUsable)
{
    struct Case {
        Lines libraries;
        LANGID userLangId;
        int expectedResult;  // the length of the chosen "ResDll" when chosen for a language
        const wchar_t* expected;
    };
    const Lines lines = {L"GERMAN=7,1", L"AUSTRIA=7,3", L"JAPAN=11,1", L"US=9,1"};
    const Case cases[] = {
        {{L"GERMAN", L"AUSTRIA", L"US"}, 0x0C07, 11, L"AUSTRIA"},
        {{L"GERMAN", L"US"}, 0x0807, 10, L"GERMAN"},
        {{L"GERMAN", L"US"}, 0x0411, 6, L"US"},           // matching library missing: the entry for 0x409
        {{L"AUSTRIA", L"JAPAN"}, 0x0407, 0, L"AUSTRIA"},  // neither: the first usable
        {{}, 0x0409, 0, L""},
    };
    WriteDataFile(lines);
    for (const auto& c : cases) {
        AddLibraries(c.libraries);
        wchar_t section[kTextCapacity] = L"x";
        EXPECT_EQ(SelectLanguageSectionFor(section, kTextCapacity, m_dataFile.c_str(), c.userLangId), c.expectedResult)
            << std::hex << c.userLangId;
        EXPECT_STREQ(section, c.expected) << std::hex << c.userLangId;
        RemoveLibraries();
    }
}

TEST_F(LanguageFiles, LongSectionFirstUsable)
{
    const Lines lines = ManyEntries(40);
    WriteDataFile(lines);
    AddLibraries({SectionName(lines[38]), L"LAST"});
    wchar_t section[kTextCapacity] = L"";
    EXPECT_EQ(PickFirstUsableSection(section, kTextCapacity, m_dataFile.c_str()), 0);
    EXPECT_EQ(section, SectionName(lines[38]));
}

TEST_F(LanguageFiles, ArgumentsAndRoomForTheName)
{
    WriteDataFile({L"GERMAN=7,1"});
    AddLibraries({L"GERMAN"});
    wchar_t section[kTextCapacity] = L"x";
    EXPECT_EQ(SelectLanguageSection(nullptr, kTextCapacity, m_dataFile.c_str()), -1);
    EXPECT_EQ(SelectLanguageSection(section, 0, m_dataFile.c_str()), -1);
    EXPECT_EQ(SelectLanguageSection(section, kTextCapacity, nullptr), -1);
    EXPECT_EQ(SelectLanguageSection(section, kTextCapacity, L""), -1);
    EXPECT_EQ(PickLanguageSection(section, 6, m_dataFile.c_str(), 0x407), -4);
    EXPECT_STREQ(section, L"");
    EXPECT_EQ(PickFirstUsableSection(section, 6, m_dataFile.c_str()), -4);
    EXPECT_EQ(SelectLanguageSectionFor(section, 6, m_dataFile.c_str(), 0x407), -4);
    EXPECT_EQ(PickLanguageSection(section, 7, m_dataFile.c_str(), 0x407), 0);
    EXPECT_STREQ(section, L"GERMAN");
}

TEST_F(LanguageFiles, SettingOfTheUsersLanguage)
{
    // Built from the user's language, so it holds whatever the prefix's locale.
    const LANGID user = GetUserDefaultLangID();
    wchar_t userLine[64];
    ASSERT_TRUE(FormatBounded(userLine, 64, L"USER=%x,%x", user & 0x3FF, user >> 10));
    WriteDataFile({L"OTHER=3fe,3f", userLine}, L"Title=twenty characters...\r\n");
    AddLibraries({L"OTHER", L"USER"});

    struct Case {
        const wchar_t* key;
        std::size_t capacity;
        int expectedResult;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"ResDll", kTextCapacity, 0, L"USER.DLL"},
        {L"Title", 22, 0, L"twenty characters..."},
        {L"Title", 21, -1, L""},  // a value that fills the buffer may be cut: never passed on
        {L"Title", 8, -1, L""},
        {L"Absent", kTextCapacity, -1, L""},
        {L"", kTextCapacity, -1, L""},
        {nullptr, kTextCapacity, -1, L""},
    };
    for (const auto& c : cases) {
        wchar_t value[kTextCapacity] = L"x";
        EXPECT_EQ(GetLanguageSetting(c.key, value, c.capacity, m_dataFile.c_str()), c.expectedResult)
            << (c.key != nullptr ? testenv::Narrow(c.key) : "(null)") << " " << c.capacity;
        EXPECT_STREQ(value, c.expected);
    }
}

TEST_F(LanguageFiles, NoUsableEntryGivesNoSetting)
{
    // The named sections have no "ResDll"; a section without a name must not stand in for the missing choice.
    WriteFile(m_dataFile, L"\xFEFF[Language]\r\nGERMAN=7,1\r\nUS=9,1\r\n[]\r\nResDll=US.DLL\r\n");
    AddLibraries({L"US"});
    wchar_t value[kTextCapacity] = L"x";
    EXPECT_EQ(GetLanguageSetting(L"ResDll", value, kTextCapacity, m_dataFile.c_str()), -1);
    EXPECT_STREQ(value, L"");
    EXPECT_EQ(GetLanguageSetting(L"ResDll", value, kTextCapacity, (m_folder + L"ABSENT.DAT").c_str()), -1);
}
