/*
 * Finds the section of the model data file that suits a language and reads single keys from it.
 * GetLanguageSetting goes through SelectLanguageSection to SelectLanguageSectionFor, which tries
 * the user's language, then US English, and at last the first section whose ResDll file exists.
 * Each attempt reads and splits the language list anew, so no list is kept between calls. The
 * resource module is separate state, a plain global handle without a lock.
 */
#include "config/language.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "base/bounded_text.h"
#include "base/file_exists.h"

namespace {

constexpr const wchar_t* kLanguageSectionName = L"Language";
constexpr const wchar_t* kResDllKey = L"ResDll";
constexpr LANGID kEnglishUnitedStates = 0x409;

HMODULE g_hResourceModule = nullptr;

// Feeds the profile call to the growing read loop of ReadLanguageSectionFrom, which recognises a
// cut section by the result capacity - 2. The path is only borrowed and must outlive the object.
class ProfileLanguageSection final : public LanguageSectionSource {
public:
    explicit ProfileLanguageSection(const wchar_t* dataFile) : m_pszDataFile(dataFile) {}
    std::size_t Read(wchar_t* buffer, std::size_t capacity) override
    {
        return GetPrivateProfileSectionW(kLanguageSectionName, buffer, static_cast<DWORD>(capacity), m_pszDataFile);
    }

private:
    const wchar_t* m_pszDataFile;
};

// The section read and split; the entries point into its text.
struct LanguageList {
    LanguageSectionText m_text;
    std::unique_ptr<LanguageEntry[]> m_pEntries;
    std::size_t m_nCount = 0;
};

// Checks the caller's section buffer, empties it, and reads the entries: 0 or a failure code.
int ReadLanguageList(wchar_t* section, std::size_t capacity, const wchar_t* dataFile, LanguageList& list)
{
    if (section == nullptr || capacity == 0 || dataFile == nullptr || dataFile[0] == L'\0') return -1;
    section[0] = L'\0';
    const int rc = ReadLanguageSection(dataFile, list.m_text);
    if (rc < 0) return rc;
    // m_nEntries counts the zeros in the text, and each entry ends at one, so the array has room
    // for whatever the split can yield.
    list.m_pEntries.reset(new (std::nothrow) LanguageEntry[list.m_text.m_nEntries]);
    if (!list.m_pEntries) return -3;
    list.m_nCount = SplitLanguageEntries(list.m_text.m_pszText.get(), list.m_text.m_nLength, list.m_pEntries.get(),
                                         list.m_text.m_nEntries);
    return 0;
}

// A value that fills the buffer may have been cut, and a cut text must not pass for the value: it counts as
// absent. Returns the value's length, 0 when absent or empty.
std::size_t ReadProfileValue(const wchar_t* section, const wchar_t* key, wchar_t* value, std::size_t capacity,
                             const wchar_t* dataFile)
{
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(capacity, MAXDWORD));
    const DWORD read = GetPrivateProfileStringW(section, key, L"", value, size, dataFile);
    // The profile call returns size - 1 for a cut text. With a size of 10, a result of 9 is
    // dropped even if the value just fitted, and 8 is kept.
    if (read + 1 >= size) {
        value[0] = L'\0';
        return 0;
    }
    return read;
}

bool HasUsableResDll(const wchar_t* section, const wchar_t* dataFile, std::size_t* length = nullptr)
{
    wchar_t resDll[kTextCapacity];
    const std::size_t read = ReadProfileValue(section, kResDllKey, resDll, kTextCapacity, dataFile);
    if (ResDllExists(resDll, dataFile) != 1) return false;
    if (length != nullptr) *length = read;
    return true;
}

// -4 when the name does not fit, -1 when there is no name to copy.
int CopySectionName(wchar_t* section, std::size_t capacity, const wchar_t* name)
{
    section[0] = L'\0';
    if (name == nullptr) return -1;
    if (BoundedLength(name, capacity) >= capacity) return -4;
    return CopyBounded(section, capacity, name) ? 0 : -1;
}

}  // namespace

int ReadLanguageSection(const wchar_t* dataFile, LanguageSectionText& out)
{
    out = LanguageSectionText{};
    if (dataFile == nullptr) return -1;
    ProfileLanguageSection source(dataFile);
    return ReadLanguageSectionFrom(source, out);
}

// A match on primary and sub language wins, then the first entry with the same primary, then the
// first English one, then the first of all. For 0xC07 the primary is 7 and the sub 3.
int PickLanguageSection(wchar_t* section, std::size_t capacity, const wchar_t* dataFile, LANGID langId)
{
    LanguageList list;
    const int rc = ReadLanguageList(section, capacity, dataFile, list);
    if (rc < 0) return rc;
    return CopySectionName(section, capacity, ChooseLanguageEntry(list.m_pEntries.get(), list.m_nCount, langId));
}

int ResDllExists(const wchar_t* value, const wchar_t* dataFile)
{
    if (value == nullptr || dataFile == nullptr) return 0;
    const wchar_t* const lastBackslash = std::wcsrchr(dataFile, L'\\');
    // The value is taken relative to the data file's folder: C:\m\x.ini and r.dll give C:\m\r.dll,
    // with the first 5 characters copied from the data file's path.
    const std::size_t folderLength =
        lastBackslash != nullptr ? static_cast<std::size_t>(lastBackslash - dataFile) + 1 : 0;
    if (folderLength >= kTextCapacity) return 0;
    wchar_t path[kTextCapacity];
    std::wmemcpy(path, dataFile, folderLength);
    if (!CopyBounded(path + folderLength, kTextCapacity - folderLength, value)) return 0;
    return FileExists(path);
}

// Returns 0 with an empty section when no entry has a usable ResDll, so callers have to look at
// the name and not only at the result.
int PickFirstUsableSection(wchar_t* section, std::size_t capacity, const wchar_t* dataFile)
{
    LanguageList list;
    const int rc = ReadLanguageList(section, capacity, dataFile, list);
    if (rc < 0) return rc;
    wchar_t taken[kTextCapacity] = L"";
    for (std::size_t i = 0; i < list.m_nCount; ++i) {
        const wchar_t* const name = list.m_pEntries[i].m_pszSection;
        if (!HasUsableResDll(name, dataFile)) continue;
        if (!CopyBounded(taken, name)) return -1;
        break;
    }
    return CopySectionName(section, capacity, taken);
}

// A negative result is a failure. The length of the ResDll value comes back when the section
// picked for one of the two languages is usable; the last fallback gives 0 whether or not it found
// a section.
int SelectLanguageSectionFor(wchar_t* section, std::size_t capacity, const wchar_t* dataFile, LANGID userLangId)
{
    for (const LANGID langId : {userLangId, kEnglishUnitedStates}) {
        const int rc = PickLanguageSection(section, capacity, dataFile, langId);
        if (rc < 0) return rc;
        std::size_t resDllLength = 0;
        if (HasUsableResDll(section, dataFile, &resDllLength)) return static_cast<int>(resDllLength);
    }
    return PickFirstUsableSection(section, capacity, dataFile);
}

int SelectLanguageSection(wchar_t* section, std::size_t capacity, const wchar_t* dataFile)
{
    return SelectLanguageSectionFor(section, capacity, dataFile, GetUserDefaultLangID());
}

// 0 only for a value that is present, not empty and not cut.
int GetLanguageSetting(const wchar_t* key, wchar_t* value, std::size_t capacity, const wchar_t* dataFile)
{
    if (value == nullptr || capacity == 0) return -1;
    value[0] = L'\0';
    // A null key would make the profile call list the section's keys instead of reading one.
    if (key == nullptr || key[0] == L'\0') return -1;
    wchar_t section[kTextCapacity];
    if (SelectLanguageSection(section, kTextCapacity, dataFile) < 0) return -1;
    // No usable entry leaves the name empty, and a section without a name reads as empty.
    return ReadProfileValue(section, key, value, capacity, dataFile) > 0 ? 0 : -1;
}

// The handle is only stored and nothing here frees it, so the module has to stay loaded while it
// is set.
void SetResourceModule(HMODULE module)
{
    g_hResourceModule = module;
}

HMODULE GetResourceModule()
{
    return g_hResourceModule;
}
