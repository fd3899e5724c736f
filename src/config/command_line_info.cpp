#include "config/command_line_info.h"

#include <windows.h>

#include <climits>
#include <cwchar>

#include "base/diagnostic_log.h"
#include "base/temp_file.h"
#include "base/unique_handle.h"
#include "config/param_file.h"
#include "config/param_file_layout.h"
#include "config/profile.h"

namespace {

// A parameter file may name another one; a file naming itself, or a ring of files, must still end.
constexpr int kMaxParamFileNesting = 8;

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

int OpensForReading(const wchar_t* path)
{
    UniqueKernelHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    return file ? 1 : 0;
}

}  // namespace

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
    for (int* number : {&m_fRemove, &m_fOptS, &m_fOptE, &m_fOptC, &m_fOptU, &m_fIconInstall, &m_IconFrom, &m_fOptSPL,
                        &m_nOptHWND, &m_fOptDP, &m_fOptA, &m_fOptASMRT, &m_fOptPPOP, &m_fOptBSR, &m_fOptTD})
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
        {L"P", &C::m_szPrinterName, nullptr}, {L"D", &C::m_szDriverName, nullptr},  {L"O", &C::m_szPortName, nullptr},
        {L"M", &C::m_szModelID, nullptr},     {L"R", nullptr, &C::m_fRemove},       {L"S", nullptr, &C::m_fOptS},
        {L"U", nullptr, &C::m_fOptU},         {L"C", nullptr, &C::m_fOptC},         {L"E", nullptr, &C::m_fOptE},
        {L"J", &C::m_szOptJ, nullptr},        {L"QVM", &C::m_szOptQVM, nullptr},    {L"I", nullptr, &C::m_fIconInstall},
        {L"DP", nullptr, &C::m_fOptDP},       {L"A", nullptr, &C::m_fOptA},         {L"T", &C::m_szOptT, nullptr},
        {L"L", &C::m_szOptL, nullptr},        {L"N", &C::m_szOptN, nullptr},        {L"IC", &C::m_szOptIC, nullptr},
        {L"CN", &C::m_szOptCN, nullptr},      {L"ASMRT", nullptr, &C::m_fOptASMRT}, {L"TC", &C::m_szOptTC, nullptr},
        {L"PPOP", nullptr, &C::m_fOptPPOP},   {L"X", &C::m_szOptX, nullptr},        {L"PS", &C::m_szOptPS, nullptr},
        {L"BSR", nullptr, &C::m_fOptBSR},     {L"RP", &C::m_szOptRP, nullptr},      {L"TD", nullptr, &C::m_fOptTD},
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
    SwitchWalk walk(*this);
    while (walk.Next(name, kTextCapacity, value, kTextCapacity) != -1) {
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
            if (!ParamFileInFolder(m_szTempPath.c_str(), m_szParamFile.c_str(), inTempFolder, kTextCapacity)) return 0;
            if (!file.ReadAll(inTempFolder, &data, &size)) {
                DeleteParamFile(inTempFolder);
                return 0;
            }
        }
        m_szCmdLine = ParamFileText(data, size - 2);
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
    if (!ParamFileInFolder(m_szTempPath.c_str(), path, inTempFolder, kTextCapacity)) return 0;
    if (OpensForReading(inTempFolder)) return DeleteFileW(inTempFolder) ? 1 : 0;
    return 0;
}
