#pragma once
// Chooses the section of the model data file for the user's language and reads a key from it.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "config/language_entries.h"

int GetLanguageSetting(const wchar_t* key, wchar_t* value, std::size_t capacity, const wchar_t* dataFile);
int SelectLanguageSection(wchar_t* section, std::size_t capacity, const wchar_t* dataFile);
// The same with the user's language given instead of asked of the system.
int SelectLanguageSectionFor(wchar_t* section, std::size_t capacity, const wchar_t* dataFile, LANGID userLangId);
int PickLanguageSection(wchar_t* section, std::size_t capacity, const wchar_t* dataFile, LANGID langId);
int PickFirstUsableSection(wchar_t* section, std::size_t capacity, const wchar_t* dataFile);
int ResDllExists(const wchar_t* value, const wchar_t* dataFile);
// 0 with the whole section in out; -1 when the section is missing or empty, -3 without memory.
int ReadLanguageSection(const wchar_t* dataFile, LanguageSectionText& out);

// The module that texts loaded by resource number come from once the language library is loaded.
void SetResourceModule(HMODULE module);
HMODULE GetResourceModule();
