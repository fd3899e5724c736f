// How driver and suite libraries are loaded, and which system functions the program needs to start.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <set>
#include <string>

#include "base/library_load.h"
#include "base/unique_handle.h"
#include "support/bench.h"

using namespace bench;

namespace {

// The functions the program imports from kernel32.dll, read from its file's import table.
std::set<std::string> KernelImports(const std::string& image)
{
    std::set<std::string> names;
    const auto at = [&](std::size_t offset, std::size_t size) -> const char* {
        return offset <= image.size() && size <= image.size() - offset ? image.data() + offset : nullptr;
    };
    IMAGE_DOS_HEADER dos;
    if (at(0, sizeof dos) == nullptr) return names;
    std::memcpy(&dos, image.data(), sizeof dos);
    const auto ntOffset = static_cast<std::size_t>(dos.e_lfanew);
    IMAGE_FILE_HEADER file;
    WORD magic = 0;
    if (at(ntOffset + 4, sizeof file + sizeof magic) == nullptr) return names;
    std::memcpy(&file, image.data() + ntOffset + 4, sizeof file);
    const std::size_t optional = ntOffset + 4 + sizeof file;
    std::memcpy(&magic, image.data() + optional, sizeof magic);
    const bool pe64 = magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    const std::size_t directories =
        optional + (pe64 ? offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory) : offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory));
    IMAGE_DATA_DIRECTORY imports;
    if (at(directories + IMAGE_DIRECTORY_ENTRY_IMPORT * sizeof imports, sizeof imports) == nullptr) return names;
    std::memcpy(&imports, image.data() + directories + IMAGE_DIRECTORY_ENTRY_IMPORT * sizeof imports, sizeof imports);

    const std::size_t sections = optional + file.SizeOfOptionalHeader;
    const auto fileOffset = [&](DWORD rva) -> std::size_t {
        for (WORD i = 0; i < file.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER section;
            if (at(sections + i * sizeof section, sizeof section) == nullptr) return image.size();
            std::memcpy(&section, image.data() + sections + i * sizeof section, sizeof section);
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData)
                return rva - section.VirtualAddress + section.PointerToRawData;
        }
        return image.size();
    };
    const auto textAt = [&](DWORD rva) {
        const std::size_t offset = fileOffset(rva);
        return offset < image.size() ? std::string(image.data() + offset, strnlen(image.data() + offset, image.size() - offset))
                                     : std::string();
    };
    for (std::size_t d = fileOffset(imports.VirtualAddress);; d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor;
        if (at(d, sizeof descriptor) == nullptr) break;
        std::memcpy(&descriptor, image.data() + d, sizeof descriptor);
        if (descriptor.Name == 0) break;
        if (lstrcmpiA(textAt(descriptor.Name).c_str(), "kernel32.dll") != 0) continue;
        const std::size_t thunkSize = pe64 ? 8 : 4;
        const DWORD thunks = descriptor.OriginalFirstThunk != 0 ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
        for (std::size_t t = fileOffset(thunks);; t += thunkSize) {
            unsigned long long thunk = 0;
            if (at(t, thunkSize) == nullptr) break;
            std::memcpy(&thunk, image.data() + t, thunkSize);
            if (thunk == 0) break;
            const unsigned long long byOrdinal = pe64 ? IMAGE_ORDINAL_FLAG64 : IMAGE_ORDINAL_FLAG32;
            if ((thunk & byOrdinal) == 0) names.insert(textAt(static_cast<DWORD>(thunk) + 2));  // after the hint
        }
    }
    return names;
}

}  // namespace

TEST(LibraryLoad, FlagsKeepTheCurrentFolderOutAndSearchTheLibrarysFolder)
{
    struct Case {
        bool fullyQualified;
        bool searchFlagsKnown;
        DWORD flags;
    };
    const Case cases[] = {
        {true, true, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR},
        {false, true, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS},
        {true, false, LOAD_WITH_ALTERED_SEARCH_PATH},
        {false, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryLoadFlags(c.fullyQualified, c.searchFlagsKnown), c.flags)
            << c.fullyQualified << c.searchFlagsKnown;
    EXPECT_TRUE(LibrarySearchFlagsKnown());  // Wine knows them
}

TEST(LibraryLoad, BothWaysFindTheNeighbourInTheLibrarysFolder)
{
    for (const bool known : {true, false}) {
        UniqueModule module(LoadLibraryExW(KitPath(L"Q_DAUDF1_NB.DLL").c_str(), nullptr, LibraryLoadFlags(true, known)));
        EXPECT_TRUE(module) << known << " " << GetLastError();
    }
    UniqueModule routed(LoadDriverLibrary(KitPath(L"Q_DAUDF1_NB.DLL").c_str()));
    EXPECT_TRUE(routed);
}

TEST(LibraryLoad, ProgramStartsWhereTheSearchFunctionsAreMissing)
{
    // Windows 7 without update KB2533623 lacks these; an import of one would stop the program from loading.
    const std::set<std::string> imports = KernelImports(ReadBytes(ProgramPath()));
    ASSERT_TRUE(imports.count("GetProcAddress")) << "the import table was not read";
    for (const char* name : {"SetDefaultDllDirectories", "AddDllDirectory", "RemoveDllDirectory"})
        EXPECT_EQ(imports.count(name), 0u) << name;
}
