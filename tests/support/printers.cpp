#include "support/printers.h"

#include <winspool.h>

#include "base/unique_handle.h"
#include "base/windows_version.h"
#include "kitctl/printer_queue.h"
#include "support/files.h"
#include "support/paths.h"

namespace testenv {

namespace {

// Model data of the test drivers: model "1234" with its icon enabled, the kit's libraries, English texts.
const char kTestModelData[] =
    "[1234]\r\nTrayIconSelected=0\r\nTrayIconEnable=1\r\nTrayIconEndTime=0\r\n"
    "PrnDll=Q_SPRN.DLL\r\nBmpDll=Q_SBMP.DLL\r\nUTILITY=Q_SUTY.DLL\r\n"
    "[Language]\r\nENU=9,1\r\nARA=1,1\r\n[ENU]\r\nResDll=Q_SRESENU.DLL\r\n[ARA]\r\nResDll=Q_SRESARA.DLL\r\n";

std::string Ascii(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) out.push_back(static_cast<char>(c));
    return out;
}

// Written only when its content changes: a start waits for setup data written a moment ago to settle.
bool Provide(const std::wstring& path, const std::string& bytes)
{
    return (FileExistsAt(path) && ReadBytes(path) == bytes) || WriteBytes(path, bytes);
}

}  // namespace

std::wstring TestDriverName()
{
    return L"QS Bench Driver";
}

std::wstring DriverDirectory()
{
    wchar_t dir[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, const_cast<wchar_t*>(NativePrintEnvironment()), 1,
                                    reinterpret_cast<BYTE*>(dir), sizeof dir, &needed))
        return L"";
    return std::wstring(dir) + L"\\3";
}

bool InstallTestDriver(const TestDriver& driver)
{
    const std::wstring dir = DriverDirectory();
    if (dir.empty()) return false;
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring base = driver.fileBase;
    std::string data = "[User Mode Printer Driver Information]\r\nSADatI=" + Ascii(base) + ".INF\r\n";
    if (!driver.helperLibrary.empty()) data += "QVAUDF01=" + Ascii(driver.helperLibrary) + "\r\n";
    std::string setup =
        "[Install]\r\nREGPATH=1,\"HKEY_LOCAL_MACHINE\\Software\\KOLBA\\ORVA\\Driver\\" + Ascii(driver.name) + "\"\r\n";
    if (!driver.modelId.empty()) setup += "REGENTER=1,\"ModelID\",\"" + Ascii(driver.modelId) + "\"\r\n";
    setup += driver.extraSetup.empty() ? std::string(
                                             "REGENTER=1,\"InstallPath\",DRIVERDIR\r\n"
                                             "REGENTER=1,\"Profile\",DRIVERDIR+\"\\QSMODEL.INI\"\r\n"
                                             "REGENTER=1,\"SMRT_VENDRA\",DRIVERDIR+\"\\Q_SINKORD.DLL\"\r\n")
                                       : driver.extraSetup;
    if (!Provide(dir + L"\\" + base + L".DAT", data) || !Provide(dir + L"\\" + base + L".INF", setup) ||
        !Provide(dir + L"\\QSMODEL.INI", kTestModelData))
        return false;
    // The suite's libraries sit in the installation folder, which for test drivers is the driver folder.
    for (const wchar_t* file : {L"Q_DAUDF1.DLL", L"Q_SPRN.DLL", L"Q_SBMP.DLL", L"Q_SRESENU.DLL", L"Q_SRESARA.DLL",
                                L"Q_SINKORD.DLL", L"Q_SUTY.DLL", L"Q_S20RN1.EXE"})
        if (!CopyFileW(KitPath(file).c_str(), (dir + L"\\" + file).c_str(), FALSE)) return false;
    // The stand-in main program also stands for the driver-update program.
    if (!CopyFileW(KitPath(L"Q_S20RN1.EXE").c_str(), (dir + L"\\Q_SUPD.EXE").c_str(), FALSE)) return false;

    std::wstring name = driver.name;
    std::wstring driverPath = base + L".DLL";
    std::wstring dataFile = base + L".DAT";
    std::wstring configFile = base + L"UI.DLL";
    DRIVER_INFO_3W info = {};
    info.cVersion = 3;
    info.pName = name.data();
    // Registered as a driver package does: on a 64-bit system for the system's own environment.
    info.pEnvironment = const_cast<wchar_t*>(NativePrintEnvironment());
    info.pDriverPath = driverPath.data();
    info.pDataFile = dataFile.data();
    info.pConfigFile = configFile.data();
    return AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE*>(&info)) != FALSE;
}

bool EnsureTestDriver()
{
    return InstallTestDriver({TestDriverName(), L"QSBENCH", L"1234", L"", ""});
}

bool AddTestPrinter(const std::wstring& printer, const std::wstring& port, const std::wstring& driverName)
{
    if (driverName == TestDriverName() && !EnsureTestDriver()) return false;
    return AddPrinterQueue(printer, port, driverName);
}

void DeleteTestPrinter(const std::wstring& printer)
{
    if (UniquePrinter handle = OpenPrinterForAdministration(printer)) DeletePrinter(handle.get());
}

bool SetPrinterDword(const std::wstring& printer, const std::wstring& name, DWORD value)
{
    const UniquePrinter handle = OpenPrinterForAdministration(printer);
    if (!handle) return false;
    return SetPrinterDataW(handle.get(), const_cast<wchar_t*>(name.c_str()), REG_DWORD, reinterpret_cast<BYTE*>(&value),
                           sizeof value) == ERROR_SUCCESS;
}

SpoolerDown::SpoolerDown(const std::wstring& program)
    : m_key(L"Software\\Wine\\AppDefaults\\" + program + L"\\DllOverrides")
{
    UniqueRegKey overrides;
    RegCreateKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, overrides.put(), nullptr);
    RegSetValueExW(overrides.get(), L"localspl", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
}

SpoolerDown::~SpoolerDown()
{
    RegDeleteKeyW(HKEY_CURRENT_USER, m_key.c_str());
}

void SpoolerDown::End()
{
    // Only the value: the loader of a running program keeps the key it opened and reads its values anew.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, m_key.c_str(), L"localspl");
}

}  // namespace testenv
