#pragma once
// A reader of a Windows program file's headers, for tests of what the build puts into the binary. Every
// offset is checked against the file's size: a damaged file reads as having no sections and no imports.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testenv {

class PeImage {
public:
    explicit PeImage(std::string bytes);

    bool Valid() const { return m_valid; }
    bool Is64Bit() const { return m_pe64; }
    // Section names, long ones resolved through the file's string table (".debug_info", ".gnu_debuglink").
    std::vector<std::string> SectionNames() const;
    // The raw bytes of the first section of that name; empty when there is none.
    std::string SectionBytes(const std::string& name) const;
    // The imported functions by library, the library names as the file spells them.
    std::map<std::string, std::set<std::string>> Imports() const;

private:
    struct Section {
        std::string name;
        unsigned long virtualAddress = 0;
        unsigned long rawSize = 0;
        unsigned long rawOffset = 0;
    };
    const char* At(std::size_t offset, std::size_t size) const;
    std::size_t FileOffset(unsigned long rva) const;
    std::string TextAt(unsigned long rva) const;

    std::string m_bytes;
    std::vector<Section> m_sections;
    unsigned long m_importRva = 0;
    bool m_pe64 = false;
    bool m_valid = false;
};

}  // namespace testenv
