// libFuzzer target: any bytes as the "Language" section of a driver's model data file. The first two
// bytes are the user's language, the rest UTF-16LE text as the profile call hands it over; the section is
// read through growing buffers, split into entries and an entry chosen, with roomy and tight entry tables.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "config/language_entries.h"

namespace {

// Answers as GetPrivateProfileSectionW does: cut to capacity - 2 with two zeros when it does not fit.
class FuzzSection final : public LanguageSectionSource {
public:
    explicit FuzzSection(const std::vector<wchar_t>& text) : m_text(text) {}
    std::size_t Read(wchar_t* buffer, std::size_t capacity) override
    {
        if (m_text.size() + 2 <= capacity) {
            std::copy(m_text.begin(), m_text.end(), buffer);
            buffer[m_text.size()] = L'\0';
            return m_text.size();
        }
        std::copy(m_text.begin(), m_text.begin() + static_cast<std::ptrdiff_t>(capacity - 2), buffer);
        buffer[capacity - 2] = L'\0';
        buffer[capacity - 1] = L'\0';
        return capacity - 2;
    }

private:
    const std::vector<wchar_t>& m_text;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const auto langId = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    std::vector<wchar_t> text;
    for (std::size_t i = 2; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));

    FuzzSection source(text);
    LanguageSectionText section;
    const int rc = ReadLanguageSectionFrom(source, section);
    if (rc != 0) {
        if (rc != -1 || !text.empty()) std::abort();  // only a section without text is missing
        return 0;
    }
    if (section.m_nLength != text.size()) std::abort();

    std::vector<LanguageEntry> entries(section.m_nEntries);
    const std::size_t count =
        SplitLanguageEntries(section.m_pszText.get(), section.m_nLength, entries.data(), entries.size());
    if (count > entries.size()) std::abort();
    const wchar_t* const chosen = ChooseLanguageEntry(entries.data(), count, langId);
    if ((chosen == nullptr) != (count == 0)) std::abort();
    for (std::size_t i = 0; i < count; ++i) {
        ParseHexWord(entries[i].m_pszPrimary);
        ParseHexWord(entries[i].m_pszSub);
    }

    std::vector<wchar_t> again(text);
    LanguageEntry two[2];
    ChooseLanguageEntry(two, SplitLanguageEntries(again.data(), again.size(), two, 2), langId);
    return 0;
}
