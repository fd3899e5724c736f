#pragma once
// Chooses the section of the model data file for the user's language and reads a key from it.
#include <windows.h>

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

int GetLanguageSetting(const wchar_t* key, wchar_t* value, std::size_t capacity, const wchar_t* dataFile);
int SelectLanguageSection(wchar_t* section, std::size_t capacity, const wchar_t* dataFile);
// The same with the user's language given instead of asked of the system.
int SelectLanguageSectionFor(wchar_t* section, std::size_t capacity, const wchar_t* dataFile, LANGID userLangId);
int PickLanguageSection(wchar_t* section, std::size_t capacity, const wchar_t* dataFile, LANGID langId);
int PickFirstUsableSection(wchar_t* section, std::size_t capacity, const wchar_t* dataFile);
int ResDllExists(const wchar_t* value, const wchar_t* dataFile);
// 0 with the whole section in out; -1 when the section is missing or empty, -3 without memory.
int ReadLanguageSection(const wchar_t* dataFile, LanguageSectionText& out);

// Pure logic over the section's text, no system calls.
// Splits length characters of text in place into at most capacity entries that point into text; an
// entry counts only when a zero ends it within length. Returns the number of entries.
std::size_t SplitLanguageEntries(wchar_t* text, std::size_t length, LanguageEntry* entries, std::size_t capacity);
// Null when there is no entry.
const wchar_t* ChooseLanguageEntry(const LanguageEntry* entries, std::size_t count, LANGID langId);
std::uint16_t ParseHexWord(const wchar_t* text);

// The module that texts loaded by resource number come from once the language library is loaded.
void SetResourceModule(HMODULE module);
HMODULE GetResourceModule();
