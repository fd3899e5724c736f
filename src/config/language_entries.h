#pragma once
// The "Language" section of a model data file as text: reading it whole, splitting it into entries and
// choosing the entry for a language. Pure logic over what the profile functions hand back (the data
// file is the driver's, so any text may arrive); the profile call itself is a LanguageSectionSource.
#include <cstddef>
#include <cstdint>
#include <memory>

struct LanguageEntry {
    const wchar_t* m_pszSection = nullptr;
    const wchar_t* m_pszPrimary = nullptr;  // null when absent
    const wchar_t* m_pszSub = nullptr;      // null when absent
};

// The "Language" section as read: entries follow each other, each ending with a zero.
struct LanguageSectionText {
    std::unique_ptr<wchar_t[]> m_pszText;
    std::size_t m_nLength = 0;   // characters, the entries' zeros included
    std::size_t m_nEntries = 0;  // zeros among those characters
};

// Reads the section into a buffer of `capacity` characters the way GetPrivateProfileSectionW does:
// the number of characters placed, capacity - 2 when the section did not fit, 0 when there is none.
class LanguageSectionSource {
public:
    virtual ~LanguageSectionSource() = default;
    virtual std::size_t Read(wchar_t* buffer, std::size_t capacity) = 0;
};

// The buffer of the first attempt, in characters (260 bytes), and of the attempt after one of `capacity`:
// twice as large, so a long section takes a few reads rather than one per 260 bytes.
inline constexpr std::size_t kFirstLanguageCapacity = 130;
std::size_t NextLanguageCapacity(std::size_t capacity);

// 0 with the whole section in out; -1 when the section is missing or empty, -3 without memory.
int ReadLanguageSectionFrom(LanguageSectionSource& source, LanguageSectionText& out);

// Splits length characters of text in place into at most capacity entries that point into text; an
// entry counts only when a zero ends it within length. Returns the number of entries.
std::size_t SplitLanguageEntries(wchar_t* text, std::size_t length, LanguageEntry* entries, std::size_t capacity);
// Null when there is no entry.
const wchar_t* ChooseLanguageEntry(const LanguageEntry* entries, std::size_t count, std::uint16_t langId);
std::uint16_t ParseHexWord(const wchar_t* text);
