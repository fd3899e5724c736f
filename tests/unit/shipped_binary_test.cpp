// What the build puts into the shipped binary: manifest, version information, no debug sections but a link
// to the kept debug file, and imports of Windows system libraries only. Checked on the binary the bench runs
// and, where the bench runs another architecture, on the 32-bit product as well.
#include <gtest/gtest.h>

#include <windows.h>
#include <msxml2.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/unique_handle.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/pe_image.h"
#include "support/text.h"

using namespace testenv;

namespace {

// The system's XML parser (MSXML 3) and its document interface; mingw's import libraries do not define them.
constexpr CLSID kDomDocument30 = {0xf5078f32, 0xc551, 0x11d3, {0x89, 0xb9, 0x00, 0x00, 0xf8, 0x1f, 0xe2, 0x21}};
constexpr IID kXmlDomDocument2 = {0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

// The tests below loop over this list, so a second binary gets the same checks whenever the build
// defines QS_PRODUCT_PATH.
std::vector<std::wstring> ShippedBinaries()
{
    std::vector<std::wstring> binaries = {ProgramPath()};
#ifdef QS_PRODUCT_PATH
    binaries.push_back(ToWindowsPath(QS_PRODUCT_PATH));
#endif
    return binaries;
}

// Widens byte by byte, which is right for ASCII only. The result has as many characters as the
// input has bytes, and ManifestDocument relies on that when it passes the length.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Keeps the trailing separator, so a file name can be appended directly. Without a separator, npos
// + 1 wraps to 0 and the result is empty.
std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.find_last_of("\\/") + 1);
}

// The checksum a debug link carries: CRC-32 as zlib computes it.
std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // The bracket is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied without a branch. Empty input skips the loops and gives 0.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string ManifestOf(const std::wstring& binary)
{
    // Mapped as data, the binary runs no code and may be of another architecture than the test.
    const UniqueModule module(
        LoadLibraryExW(binary.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module) return {};
    HRSRC found = FindResourceW(module.get(), MAKEINTRESOURCEW(1), RT_MANIFEST);
    HGLOBAL loaded = found != nullptr ? LoadResource(module.get(), found) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    // Copied, because the resource memory belongs to the module, which is released on return. A
    // failure at any step gives an empty string.
    return data != nullptr ? std::string(static_cast<const char*>(data), SizeofResource(module.get(), found))
                           : std::string();
}

// The system's XML parser, with the manifest's namespaces bound for XPath queries.
class ManifestDocument {
public:
    explicit ManifestDocument(const std::string& xml)
    {
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
        // Set only after COM has started, so the destructor balances exactly the successful start,
        // also when creating the parser fails next.
        m_com = true;
        if (FAILED(CoCreateInstance(kDomDocument30, nullptr, CLSCTX_INPROC_SERVER, kXmlDomDocument2,
                                    reinterpret_cast<void**>(&m_document))))
            return;
        // Loading must be finished when loadXML returns, as its result is read at once.
        m_document->put_async(VARIANT_FALSE);
        m_document->put_validateOnParse(VARIANT_FALSE);
        const BSTR text = SysAllocStringLen(Wide(xml).c_str(), static_cast<UINT>(xml.size()));
        VARIANT_BOOL parsed = VARIANT_FALSE;
        m_document->loadXML(text, &parsed);
        SysFreeString(text);
        m_parsed = parsed == VARIANT_TRUE;
        // MSXML 3 does not use XPath by default. The manifest's elements are in namespaces, so the
        // queries need the prefixes bound here.
        SetProperty(L"SelectionLanguage", L"XPath");
        SetProperty(L"SelectionNamespaces",
                    L"xmlns:a='urn:schemas-microsoft-com:asm.v1' xmlns:v3='urn:schemas-microsoft-com:asm.v3' "
                    L"xmlns:c='urn:schemas-microsoft-com:compatibility.v1' "
                    L"xmlns:w='http://schemas.microsoft.com/SMI/2005/WindowsSettings'");
    }
    ~ManifestDocument()
    {
        // The document must be released before COM is shut down.
        if (m_document != nullptr) m_document->Release();
        if (m_com) CoUninitialize();
    }
    // A copy would release the document and close COM a second time.
    ManifestDocument(const ManifestDocument&) = delete;
    ManifestDocument& operator=(const ManifestDocument&) = delete;

    bool Parsed() const { return m_parsed; }

    // The text of every node the query selects.
    std::vector<std::wstring> Select(const wchar_t* query) const
    {
        std::vector<std::wstring> texts;
        // No parsed document, a query the parser rejects and a query without a match all give an
        // empty list, so the tests compare with the expected texts.
        if (!m_parsed) return texts;
        const BSTR path = SysAllocString(query);
        IXMLDOMNodeList* nodes = nullptr;
        m_document->selectNodes(path, &nodes);
        SysFreeString(path);
        if (nodes == nullptr) return texts;
        IXMLDOMNode* node = nullptr;
        // At the end of the list nextNode returns S_FALSE and a null node.
        while (nodes->nextNode(&node) == S_OK && node != nullptr) {
            BSTR text = nullptr;
            node->get_text(&text);
            texts.emplace_back(text != nullptr ? text : L"");
            SysFreeString(text);
            node->Release();
        }
        nodes->Release();
        return texts;
    }

private:
    void SetProperty(const wchar_t* name, const wchar_t* value)
    {
        const BSTR property = SysAllocString(name);
        VARIANT setting;
        VariantInit(&setting);
        setting.vt = VT_BSTR;
        setting.bstrVal = SysAllocString(value);
        m_document->setProperty(property, setting);
        // Frees the value string too, since the variant owns it; only the property name needs its
        // own release.
        VariantClear(&setting);
        SysFreeString(property);
    }

    IXMLDOMDocument2* m_document = nullptr;
    bool m_com = false;
    bool m_parsed = false;
};

}  // namespace

TEST(ShippedBinary, ManifestAsksForTheUsersRightsTheSupportedSystemsThemesAndDpiAwareness)
{
    for (const std::wstring& binary : ShippedBinaries()) {
        SCOPED_TRACE(Narrow(binary));
        const std::string xml = ManifestOf(binary);
        ASSERT_FALSE(xml.empty()) << "no manifest resource";
        const ManifestDocument manifest(xml);
        ASSERT_TRUE(manifest.Parsed());
        using Texts = std::vector<std::wstring>;
        // Manifest versions have four parts, so a project version 1.2.3 is expected as 1.2.3.0.
        // Comparing whole lists also demands that exactly one node matches.
        EXPECT_EQ(manifest.Select(L"/a:assembly/a:assemblyIdentity/@version"), Texts{Wide(QS_PROJECT_VERSION) + L".0"});
        EXPECT_EQ(manifest.Select(L"//v3:trustInfo//v3:requestedExecutionLevel/@level"), Texts{L"asInvoker"});
        EXPECT_EQ(manifest.Select(L"//v3:requestedExecutionLevel/@uiAccess"), Texts{L"false"});
        // Windows 7, 8, 8.1, and 10 with 11, as README states.
        Texts systems = manifest.Select(L"/a:assembly/c:compatibility/c:application/c:supportedOS/@Id");
        // The order in the manifest does not matter, but a missing or additional system does.
        std::sort(systems.begin(), systems.end());
        EXPECT_EQ(systems,
                  (Texts{L"{1f676c76-80e1-4239-95bb-83d0f6d0da78}", L"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                         L"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", L"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}));
        const wchar_t* controls =
            L"/a:assembly/a:dependency/a:dependentAssembly/"
            L"a:assemblyIdentity[@name='Microsoft.Windows.Common-Controls']";
        EXPECT_EQ(manifest.Select((std::wstring(controls) + L"/@version").c_str()), Texts{L"6.0.0.0"});
        EXPECT_EQ(manifest.Select((std::wstring(controls) + L"/@publicKeyToken").c_str()), Texts{L"6595b64144ccf1df"});
        EXPECT_EQ(manifest.Select(L"/a:assembly/v3:application/v3:windowsSettings/w:dpiAware"), Texts{L"true"});
    }
}

TEST(ShippedBinary, VersionResourceCarriesTheProjectVersion)
{
    for (const std::wstring& program : ShippedBinaries()) {
        SCOPED_TRACE(Narrow(program));
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &handle);
        ASSERT_GT(size, 0u);
        std::vector<BYTE> block(size);
        ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block.data()));
        // Reads one string from the 040904B0 table, or an empty one if it is missing.
        // VerQueryValueW points into the block, so the text is copied out.
        const auto text = [&block](const wchar_t* name) {
            void* value = nullptr;
            UINT length = 0;
            const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
            return VerQueryValueW(block.data(), path.c_str(), &value, &length) && length > 0
                       ? std::wstring(static_cast<const wchar_t*>(value))
                       : std::wstring();
        };
        EXPECT_EQ(text(L"FileVersion"), Wide(QS_PROJECT_VERSION));
        EXPECT_EQ(text(L"ProductVersion"), Wide(QS_PROJECT_VERSION));
        EXPECT_EQ(text(L"ProductName"), L"KOLBA Lumetra 3");
        EXPECT_EQ(text(L"CompanyName"), L"KOLBA");
        EXPECT_EQ(text(L"OriginalFilename"), L"Q_S40IC.EXE");
    }
}

TEST(ShippedBinary, IsStrippedAndLinksItsKeptDebugFile)
{
    for (const std::wstring& binary : ShippedBinaries()) {
        SCOPED_TRACE(Narrow(binary));
        const PeImage image(ReadBytes(binary));
        ASSERT_TRUE(image.Valid());
        for (const std::string& name : image.SectionNames()) {
            // Searching backwards from position 0 can only match at the start, so 0 means the name
            // begins with the prefix; .gnu_debuglink does not.
            EXPECT_NE(name.rfind(".debug", 0), 0u) << name;
            EXPECT_NE(name.rfind("/", 0), 0u) << "unresolved long section name " << name;
        }
        // The link: the debug file's name, zero-padded to 4 bytes, then the CRC-32 of its contents.
        const std::string link = image.SectionBytes(".gnu_debuglink");
        ASSERT_GE(link.size(), 8u);
        // Construction from a C string stops at the first zero, which leaves the padding and the
        // checksum out of the name.
        const std::string name = link.c_str();
        EXPECT_EQ(name, "Q_S40IC.EXE.debug");
        // Rounds up past the terminating zero: the 17 characters of Q_S40IC.EXE.debug give (17 +
        // 4) & ~3 = 20, so the checksum fills bytes 20 to 23. A name of 16 would also give 20, as
        // its zero needs room.
        const std::size_t crcAt = (name.size() + 4) & ~std::size_t{3};
        ASSERT_GE(link.size(), crcAt + 4);
        std::uint32_t crc = 0;
        // The checksum is stored low byte first, so it is put together from the last byte down.
        // The cast keeps bytes above 0x7F from being sign-extended.
        for (int i = 3; i >= 0; --i) crc = (crc << 8) | static_cast<unsigned char>(link[crcAt + i]);
        const std::string debug = ReadBytes(Wide(FolderOf(Narrow(binary)) + name));
        ASSERT_FALSE(debug.empty()) << "the debug file is not beside the binary";
        EXPECT_EQ(Crc32(debug), crc);
        // The sections stripped from the binary must still be in the kept file, or the link would
        // lead to nothing useful for debugging.
        const std::vector<std::string> kept = PeImage(debug).SectionNames();
        EXPECT_NE(std::find(kept.begin(), kept.end(), ".debug_info"), kept.end());
    }
}

TEST(ShippedBinary, ImportsOnlyWindowsSystemLibraries)
{
    // The runtime is linked statically: no compiler runtime library may be needed beside the program.
    const std::set<std::string> system = {"advapi32.dll", "comctl32.dll", "gdi32.dll",  "kernel32.dll",
                                          "msvcrt.dll",   "shell32.dll",  "user32.dll", "winspool.drv"};
    for (const std::wstring& binary : ShippedBinaries()) {
        SCOPED_TRACE(Narrow(binary));
        const auto imports = PeImage(ReadBytes(binary)).Imports();
        ASSERT_FALSE(imports.empty());
        for (const auto& [library, names] : imports) {
            // Import tables spell library names in any case, while the set is searched exactly and
            // holds lower-case names. A newly used system library has to be added there.
            std::string lower = library;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(tolower(c)); });
            EXPECT_TRUE(system.count(lower)) << library;
            EXPECT_FALSE(names.empty()) << library;
        }
    }
}
