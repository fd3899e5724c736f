#include "app/command_line_info.h"

#include <windows.h>

#include <climits>
#include <cwchar>

#include "app/diagnostic_log.h"
#include "app/temp_file.h"
#include "base/unique_handle.h"
#include "config/profile.h"

namespace {

// No switch name of the suite comes near this; a longer one is kept out of the name buffer entirely.
constexpr std::size_t kMaxSwitchName = 79;
// A parameter file may name another one; a file naming itself, or a ring of files, must still end.
constexpr int kMaxParamFileNesting = 8;

bool EndsName(wchar_t ch)
{
    return (ch >= L'0' && ch <= L'9') || ch == L'"' || ch == L'/' || ch == L' ' || ch == L'\t' || ch == L'\r' ||
           ch == L'\n';
}

bool EndsCount(wchar_t ch)
{
    return ch == L'"' || ch == L'/' || ch == L'\n';
}

wchar_t FoldAsciiCase(wchar_t ch)
{
    return ch >= L'a' && ch <= L'z' ? static_cast<wchar_t>(ch - L'a' + L'A') : ch;
}

// Switch names and the EF choices ignore the case of A to Z only, whatever the user's locale.
bool EqualsIgnoringCase(const wchar_t* a, const wchar_t* b)
{
    for (; *a != L'\0' && *b != L'\0'; ++a, ++b)
        if (FoldAsciiCase(*a) != FoldAsciiCase(*b)) return false;
    return *a == *b;
}

// Copies `count` characters, or fewer when the text ends first, into a buffer that must hold them all.
bool CopyPart(wchar_t* dst, std::size_t capacity, const wchar_t* text, std::size_t length, std::size_t from,
              std::size_t count)
{
    if (from > length) from = length;
    if (count > length - from) count = length - from;
    if (count >= capacity) return false;
    std::wmemcpy(dst, text + from, count);
    dst[count] = L'\0';
    return true;
}

// The value of a switch whose name (and count) ended at p: exactly `count` characters after the first quote,
// or without a count the quoted part. Returns the count, the quoted length, or -1 when it cannot be taken.
int TakeValue(const wchar_t* text, std::size_t length, std::size_t p, std::size_t count, wchar_t* value,
              std::size_t capacity)
{
    std::size_t firstQuote = p;
    while (firstQuote < length && text[firstQuote] != L'"') ++firstQuote;
    if (count > 0) {
        if (p + count + 1 >= length) return static_cast<int>(count);
        if (firstQuote >= length) return -1;
        return CopyPart(value, capacity, text, length, firstQuote + 1, count) ? static_cast<int>(count) : -1;
    }
    std::size_t quoted = 0;
    bool opened = false;
    for (std::size_t q = p; q < length; ++q) {
        const wchar_t ch = text[q];
        if (ch == L'\n' || (ch == L'/' && !opened)) break;
        if (ch == L'"') {
            if (opened) break;
            opened = true;
        } else if (opened) {
            ++quoted;
        }
    }
    const int result = quoted > INT_MAX ? INT_MAX : static_cast<int>(quoted);
    if (quoted == 0 || p + quoted + 1 >= length) return result;
    return CopyPart(value, capacity, text, length, firstQuote + 1, quoted) ? result : -1;
}

WideString TempFolderOrCurrent()
{
    wchar_t folder[kTextCapacity] = {};
    const DWORD length = GetTempPathW(static_cast<DWORD>(kTextCapacity), folder);
    if (length == 0 || length >= kTextCapacity) return L".\\";
    return folder;
}

// The file's bytes as UTF-16LE up to the first zero character. An odd last byte is read as a character of
// its own, so the text never reaches past the block whatever the file holds.
WideString TextOfFile(const BYTE* data, DWORD size)
{
    WideString text;
    for (DWORD i = 0; i < size; i += 2) {
        const unsigned low = data[i];
        const unsigned high = i + 1 < size ? data[i + 1] : 0u;
        const auto ch = static_cast<wchar_t>(low | (high << 8));
        if (ch == L'\0') break;
        text.push_back(ch);
    }
    return text;
}

int OpensForReading(const wchar_t* path)
{
    UniqueKernelHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file ? 1 : 0;
}

}  // namespace

int CommandLineScanner::GetSwitch(int k, wchar_t* name, std::size_t nameCapacity, wchar_t* value,
                                  std::size_t valueCapacity) const
{
    if (name != nullptr && nameCapacity > 0) name[0] = L'\0';
    if (value != nullptr && valueCapacity > 0) value[0] = L'\0';
    if (name == nullptr || nameCapacity == 0 || value == nullptr || valueCapacity == 0 || k < 0) return -1;

    const wchar_t* const text = m_szCmdLine.c_str();
    const std::size_t length = BoundedLength(text, m_szCmdLine.size());
    const auto fail = [&] {
        name[0] = L'\0';
        value[0] = L'\0';
        return -1;
    };

    bool inQuote = false;
    std::size_t lastCount = 0;
    int index = 0;
    for (std::size_t pos = 0; pos < length; ++pos) {
        if (!inQuote && text[pos] == L'/') {
            const std::size_t nameStart = pos + 1;
            std::size_t p = nameStart;
            while (p < length && !EndsName(text[p])) ++p;
            const std::size_t nameLength = p - nameStart;

            // Every character up to the value's quote belongs to the count; only its digits matter. A count
            // beyond any text saturates instead of wrapping into a small or negative number.
            std::size_t count = 0;
            std::size_t read = 0;
            while (p + read < length && !EndsCount(text[p + read])) {
                const wchar_t ch = text[p + read];
                if (ch >= L'0' && ch <= L'9') {
                    count = count * 10 + static_cast<std::size_t>(ch - L'0');
                    if (count > INT_MAX) count = INT_MAX;
                }
                ++read;
            }
            if (read > 0) p += read - 1;

            if (index == k) {
                const int result = TakeValue(text, length, p, count, value, valueCapacity);
                if (result == -1) return fail();
                // An over-long name stays empty, so it can never be taken for a switch of the table.
                if (nameLength <= kMaxSwitchName && !CopyPart(name, nameCapacity, text, length, nameStart, nameLength))
                    return fail();
                return result;
            }

            ++index;
            lastCount = count;
            pos = count > 0 ? p + count + 1 : p;
            if (pos >= length) break;
        }
        // The quotes of a counted value are part of it, so they do not open or close anything.
        if (lastCount == 0 && text[pos] == L'"') inQuote = !inQuote;
    }
    return fail();
}

CommandLineInfo::CommandLineInfo()
{
    Reset();
}

CommandLineInfo::CommandLineInfo(const wchar_t* commandLine)
{
    Reset();
    m_szCmdLine = commandLine != nullptr ? commandLine : L"";
    ParseCommandLine();
}

void CommandLineInfo::Reset()
{
    for (WideString* text : {&m_szTempPath, &m_szPrinterName, &m_szDriverName, &m_szPortName, &m_szModelID,
                             &m_szParamFile, &m_szOptJ, &m_szOptQVM, &m_szOptT, &m_szOptL, &m_szOptN, &m_szOptIC,
                             &m_szOptCN, &m_szOptTC, &m_szOptX, &m_szOptPS, &m_szOptRP})
        text->clear();
    for (int* number : {&m_fRemove, &m_fOptS, &m_fOptE, &m_fOptC, &m_fOptU, &m_fIconInstall, &m_IconFrom,
                        &m_fOptSPL, &m_nOptHWND, &m_fOptDP, &m_fOptA, &m_fOptASMRT, &m_fOptPPOP, &m_fOptBSR,
                        &m_fOptTD})
        *number = 0;
}

void CommandLineInfo::ParseSwitch(const wchar_t* name, const wchar_t* value)
{
    if (name == nullptr) return;
    if (value == nullptr) value = L"";

    // Texts take the value; flags are set by the switch alone, whatever value comes with it.
    struct Plain {
        const wchar_t* name;
        WideString CommandLineInfo::*text;
        int CommandLineInfo::*flag;
    };
    using C = CommandLineInfo;
    static const Plain kPlain[] = {
        {L"P", &C::m_szPrinterName, nullptr}, {L"D", &C::m_szDriverName, nullptr}, {L"O", &C::m_szPortName, nullptr},
        {L"M", &C::m_szModelID, nullptr}, {L"R", nullptr, &C::m_fRemove}, {L"S", nullptr, &C::m_fOptS},
        {L"U", nullptr, &C::m_fOptU}, {L"C", nullptr, &C::m_fOptC}, {L"E", nullptr, &C::m_fOptE},
        {L"J", &C::m_szOptJ, nullptr}, {L"QVM", &C::m_szOptQVM, nullptr}, {L"I", nullptr, &C::m_fIconInstall},
        {L"DP", nullptr, &C::m_fOptDP}, {L"A", nullptr, &C::m_fOptA}, {L"T", &C::m_szOptT, nullptr},
        {L"L", &C::m_szOptL, nullptr}, {L"N", &C::m_szOptN, nullptr}, {L"IC", &C::m_szOptIC, nullptr},
        {L"CN", &C::m_szOptCN, nullptr}, {L"ASMRT", nullptr, &C::m_fOptASMRT}, {L"TC", &C::m_szOptTC, nullptr},
        {L"PPOP", nullptr, &C::m_fOptPPOP}, {L"X", &C::m_szOptX, nullptr}, {L"PS", &C::m_szOptPS, nullptr},
        {L"BSR", nullptr, &C::m_fOptBSR}, {L"RP", &C::m_szOptRP, nullptr}, {L"TD", nullptr, &C::m_fOptTD},
        {L"FU", &C::m_szParamFile, nullptr},
    };
    for (const Plain& entry : kPlain) {
        if (!EqualsIgnoringCase(name, entry.name)) continue;
        if (entry.text != nullptr)
            this->*entry.text = value;
        else
            this->*entry.flag = 1;
        return;
    }
    if (EqualsIgnoringCase(name, L"EF")) {
        if (EqualsIgnoringCase(value, L"HKCU"))
            m_IconFrom = 1;
        else if (EqualsIgnoringCase(value, L"HKLM"))
            m_IconFrom = 2;
    } else if (EqualsIgnoringCase(name, L"HWND")) {
        WriteLog(L"/HWND");
        // long is 32 bits on Windows, so the conversion's own limits are those of the field.
        m_nOptHWND = static_cast<int>(std::wcstol(value, nullptr, 10));
    } else if (EqualsIgnoringCase(name, L"SPL")) {
        WriteLog(L"/SPL");
        m_fOptSPL = 1;
    }
}

int CommandLineInfo::ParseCommandLine()
{
    return ParseCommandLineAt(0);
}

int CommandLineInfo::ParseCommandLineAt(int depth)
{
    wchar_t name[kTextCapacity];
    wchar_t value[kTextCapacity];
    bool paramFileNamed = false;
    for (int k = 0;; ++k) {
        name[0] = value[0] = L'\0';
        if (GetSwitch(k, name, kTextCapacity, value, kTextCapacity) == -1) break;
        ParseSwitch(name, value);
        if (EqualsIgnoringCase(name, L"FU")) {
            m_szParamFile = value;
            paramFileNamed = true;
        }
    }

    if (paramFileNamed) {
        // Deeper than any chain the suite writes: the file names itself or a ring of files returns here.
        if (depth >= kMaxParamFileNesting) return 0;
        TempFile file;
        BYTE* data = nullptr;
        DWORD size = 0;
        if (!file.ReadAll(m_szParamFile.c_str(), &data, &size)) {
            m_szTempPath = TempFolderOrCurrent();
            wchar_t inTempFolder[kTextCapacity];
            if (!FormatBounded(inTempFolder, kTextCapacity, L"%ls%ls", m_szTempPath.c_str(), m_szParamFile.c_str()))
                return 0;
            if (!file.ReadAll(inTempFolder, &data, &size)) {
                DeleteParamFile(inTempFolder);
                return 0;
            }
        }
        m_szCmdLine = TextOfFile(data, size - 2);
        ParseCommandLineAt(depth + 1);
        // A start-up registration names the file, so it must survive for the next log-on.
        if (m_IconFrom == 0) file.Delete();
        file.Release();
    }

    CompletePrinterInfo();
    CompleteModelID();
    return 1;
}

int CommandLineInfo::CompletePrinterInfo()
{
    if (!m_szDriverName.empty() && !m_szPortName.empty()) return 1;
    if (m_szPrinterName.empty()) return 0;
    wchar_t driver[kTextCapacity] = {};
    wchar_t port[kTextCapacity] = {};
    if (!GetPrinterDriverAndPort(m_szPrinterName.c_str(), driver, kTextCapacity, port, kTextCapacity)) return 0;
    m_szDriverName = driver;
    m_szPortName = port;
    return 1;
}

int CommandLineInfo::CompleteModelID()
{
    if (!m_szModelID.empty()) return 1;
    if (m_szDriverName.empty()) return 0;
    wchar_t model[kTextCapacity] = {};
    GetModelIDFromDriver(m_szPrinterName.c_str(), m_szDriverName.c_str(), model, kTextCapacity);
    m_szModelID = model;
    return m_szModelID.empty() ? 0 : 1;
}

int CommandLineInfo::DeleteParamFile(const wchar_t* path)
{
    if (path == nullptr) return 0;
    if (m_szTempPath.empty()) m_szTempPath = TempFolderOrCurrent();
    if (OpensForReading(path)) return DeleteFileW(path) ? 1 : 0;
    wchar_t inTempFolder[kTextCapacity];
    if (!FormatBounded(inTempFolder, kTextCapacity, L"%ls%ls", m_szTempPath.c_str(), path)) return 0;
    if (OpensForReading(inTempFolder)) return DeleteFileW(inTempFolder) ? 1 : 0;
    return 0;
}
