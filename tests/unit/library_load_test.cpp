// How driver and suite libraries are loaded, and which system functions the program needs to start.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "base/library_load.h"
#include "base/unique_handle.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/pe_image.h"
#include "support/text.h"

using namespace testenv;

namespace {

// The functions the program imports from kernel32.dll, read from its file's import table.
std::set<std::string> KernelImports(const std::string& image)
{
    for (const auto& [library, names] : PeImage(image).Imports())
        if (lstrcmpiA(library.c_str(), "kernel32.dll") == 0) return names;
    return {};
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
        UniqueModule module(
            LoadLibraryExW(KitPath(L"Q_DAUDF1_NB.DLL").c_str(), nullptr, LibraryLoadFlags(true, known)));
        EXPECT_TRUE(module) << known << " " << GetLastError();
    }
    UniqueModule routed(LoadDriverLibrary(KitPath(L"Q_DAUDF1_NB.DLL").c_str()));
    EXPECT_TRUE(routed);
}

TEST(LibraryLoad, NamesAreBareFullOrRefused)
{
    struct Case {
        const wchar_t* name;
        LibraryNameKind kind;
    };
    const Case cases[] = {
        {L"Q_SUTY.DLL", LibraryNameKind::Bare},
        {L"", LibraryNameKind::Bare},
        {L"C:\\Drv\\Q_SUTY.DLL", LibraryNameKind::FullPath},
        {L"c:/Drv/Q_SUTY.DLL", LibraryNameKind::FullPath},
        {L"\\\\server\\share\\Q_SUTY.DLL", LibraryNameKind::FullPath},
        {L"C:Q_SUTY.DLL", LibraryNameKind::Relative},
        {L"C:", LibraryNameKind::Relative},
        {L"\\Q_SUTY.DLL", LibraryNameKind::Relative},
        {L"/Q_SUTY.DLL", LibraryNameKind::Relative},
        {L"sub\\Q_SUTY.DLL", LibraryNameKind::Relative},
        {L"sub/Q_SUTY.DLL", LibraryNameKind::Relative},
        {L".\\Q_SUTY.DLL", LibraryNameKind::Relative},
        {L"..\\Q_SUTY.DLL", LibraryNameKind::Relative},
        {L"Q_SUTY.DLL\\", LibraryNameKind::Relative},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyLibraryName(c.name), c.kind) << Narrow(c.name);
}

// Without the search flags (older systems) the loader completes such a name from the current folder.
TEST(LibraryLoad, RelativePathIsRefusedThoughTheCurrentFolderHoldsTheLibrary)
{
    const std::wstring folder = TempFolder() + L"qs_relative_load";
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"\\sub").c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(KitPath(L"Q_SUTY.DLL").c_str(), (folder + L"\\sub\\Q_SUTY.DLL").c_str(), FALSE));
    wchar_t previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    {
        for (const wchar_t* name : {L"sub\\Q_SUTY.DLL", L"sub/Q_SUTY.DLL", L".\\sub\\Q_SUTY.DLL"}) {
            SetLastError(0);
            UniqueModule refused(LoadDriverLibrary(name));
            EXPECT_FALSE(refused) << Narrow(name);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << Narrow(name);
        }
        UniqueModule full(LoadDriverLibrary((folder + L"\\sub\\Q_SUTY.DLL").c_str()));
        EXPECT_TRUE(full);
    }
    SetCurrentDirectoryW(previous);
    DeleteFileW((folder + L"\\sub\\Q_SUTY.DLL").c_str());
    RemoveDirectoryW((folder + L"\\sub").c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST(LibraryLoad, ProgramStartsWhereTheSearchFunctionsAreMissing)
{
    // Windows 7 without update KB2533623 lacks these; an import of one would stop the program from loading.
    const std::set<std::string> imports = KernelImports(ReadBytes(ProgramPath()));
    ASSERT_TRUE(imports.count("GetProcAddress")) << "the import table was not read";
    for (const char* name : {"SetDefaultDllDirectories", "AddDllDirectory", "RemoveDllDirectory"})
        EXPECT_EQ(imports.count(name), 0u) << name;
}
