#include "support/pe_image.h"

#include <windows.h>

#include <cstddef>
#include <cstring>

namespace testenv {

namespace {

template <typename T>
bool ReadAt(const std::string& bytes, std::size_t offset, T* out)
{
    if (offset > bytes.size() || sizeof(T) > bytes.size() - offset) return false;
    std::memcpy(out, bytes.data() + offset, sizeof(T));
    return true;
}

}  // namespace

PeImage::PeImage(std::string bytes) : m_bytes(std::move(bytes))
{
    IMAGE_DOS_HEADER dos;
    if (!ReadAt(m_bytes, 0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return;
    const auto nt = static_cast<std::size_t>(dos.e_lfanew);
    DWORD signature = 0;
    IMAGE_FILE_HEADER file;
    WORD magic = 0;
    if (!ReadAt(m_bytes, nt, &signature) || signature != IMAGE_NT_SIGNATURE) return;
    if (!ReadAt(m_bytes, nt + 4, &file)) return;
    const std::size_t optional = nt + 4 + sizeof file;
    if (!ReadAt(m_bytes, optional, &magic)) return;
    m_pe64 = magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    const std::size_t directories = optional + (m_pe64 ? offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory)
                                                       : offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory));
    IMAGE_DATA_DIRECTORY imports;
    if (!ReadAt(m_bytes, directories + IMAGE_DIRECTORY_ENTRY_IMPORT * sizeof imports, &imports)) return;
    m_importRva = imports.VirtualAddress;

    // Names longer than 8 characters are "/offset" into the string table after the symbol table.
    const std::size_t strings = file.PointerToSymbolTable + std::size_t{file.NumberOfSymbols} * 18;
    const std::size_t table = optional + file.SizeOfOptionalHeader;
    for (WORD i = 0; i < file.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER header;
        if (!ReadAt(m_bytes, table + i * sizeof header, &header)) return;
        Section section;
        section.name.assign(reinterpret_cast<const char*>(header.Name),
                            strnlen(reinterpret_cast<const char*>(header.Name), 8));
        if (section.name.size() > 1 && section.name[0] == '/' && file.PointerToSymbolTable != 0) {
            const std::size_t at = strings + std::strtoul(section.name.c_str() + 1, nullptr, 10);
            if (at < m_bytes.size())
                section.name.assign(m_bytes.data() + at, strnlen(m_bytes.data() + at, m_bytes.size() - at));
        }
        section.virtualAddress = header.VirtualAddress;
        section.rawSize = header.SizeOfRawData;
        section.rawOffset = header.PointerToRawData;
        m_sections.push_back(section);
    }
    m_valid = true;
}

const char* PeImage::At(std::size_t offset, std::size_t size) const
{
    return offset <= m_bytes.size() && size <= m_bytes.size() - offset ? m_bytes.data() + offset : nullptr;
}

std::size_t PeImage::FileOffset(unsigned long rva) const
{
    for (const Section& section : m_sections)
        if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize)
            return rva - section.virtualAddress + section.rawOffset;
    return m_bytes.size();
}

std::string PeImage::TextAt(unsigned long rva) const
{
    const std::size_t offset = FileOffset(rva);
    return offset < m_bytes.size()
               ? std::string(m_bytes.data() + offset, strnlen(m_bytes.data() + offset, m_bytes.size() - offset))
               : std::string();
}

std::vector<std::string> PeImage::SectionNames() const
{
    std::vector<std::string> names;
    for (const Section& section : m_sections) names.push_back(section.name);
    return names;
}

std::string PeImage::SectionBytes(const std::string& name) const
{
    for (const Section& section : m_sections)
        if (section.name == name && At(section.rawOffset, section.rawSize) != nullptr)
            return m_bytes.substr(section.rawOffset, section.rawSize);
    return {};
}

std::map<std::string, std::set<std::string>> PeImage::Imports() const
{
    std::map<std::string, std::set<std::string>> imports;
    if (!m_valid || m_importRva == 0) return imports;
    for (std::size_t d = FileOffset(m_importRva);; d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor;
        if (!ReadAt(m_bytes, d, &descriptor) || descriptor.Name == 0) break;
        std::set<std::string>& names = imports[TextAt(descriptor.Name)];
        const std::size_t thunkSize = m_pe64 ? 8 : 4;
        const DWORD thunks = descriptor.OriginalFirstThunk != 0 ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
        for (std::size_t t = FileOffset(thunks);; t += thunkSize) {
            unsigned long long thunk = 0;
            if (At(t, thunkSize) == nullptr) break;
            std::memcpy(&thunk, m_bytes.data() + t, thunkSize);
            if (thunk == 0) break;
            const unsigned long long byOrdinal = m_pe64 ? IMAGE_ORDINAL_FLAG64 : IMAGE_ORDINAL_FLAG32;
            if ((thunk & byOrdinal) == 0) names.insert(TextAt(static_cast<DWORD>(thunk) + 2));  // after the hint
        }
    }
    return imports;
}

}  // namespace testenv
