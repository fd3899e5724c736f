/*
 * Carries out one parsed kitctl command against the file system, the print spooler and the
 * registry. RunKitCommand picks a function by verb, and that function returns an empty string for
 * success or the reason for its failure. Install, remove and status work from one table of kit
 * files, so they agree on names and folders. Nothing is remembered between commands: what is
 * installed is asked from the spooler and the registry again. Order matters in the longer
 * commands: install stages files before it registers the driver and compares them afterwards,
 * while remove looks up both folders before it deletes the driver that leads to them.
 */
#include "kitctl/kitctl_actions.h"
#include "kitctl/printer_queue.h"

#include <windows.h>
#include <winspool.h>

#include <cwchar>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/bounded_text.h"
#include "base/temp_file.h"
#include "base/unique_handle.h"
#include "base/windows_version.h"
#include "config/param_file_layout.h"
#include "config/profile.h"
#include "config/run_value_scan.h"
#include "setupdata/driver_file_locator.h"
#include "setupdata/setup_data_view.h"

namespace {

// Decides the target folder. Driver files go to the spooler's staging folder first and end up in
// the driver's own folder; Suite files go straight to the installation folder.
enum class Place { Driver, Suite };

// Every file the kit installs, and the file of the built kit it is made from. The stand-in main program
// also serves as the driver-update and the ink-ordering program, so whichever is started records its name.
struct KitFile {
    // The name after installation, which removal and status look for. It can differ from the
    // source: Q_SUPD.EXE is a copy of Q_S20RN1.EXE.
    const wchar_t* name;
    Place place;
    const wchar_t* source;
};

// These names are also compared with table entries: the data file is left out of the driver's
// dependent files, and the template is filled in instead of copied.
constexpr const wchar_t* kDataFile = L"Q_SKIT.DAT";
constexpr const wchar_t* kSetupTemplate = L"Q_SKIT.INF.in";
constexpr const wchar_t* kMainProgram = L"Q_S20RN1.EXE";

// A new entry is installed, removed and listed without further code, and a Driver entry also
// becomes a dependent file of the driver. An entry taken out is no longer deleted by remove, so a
// copy from an earlier install would stay and keep the suite folder from being removed.
const KitFile kKitFiles[] = {
    {kDataFile, Place::Driver, kDataFile},
    {L"Q_SKIT.INF", Place::Driver, kSetupTemplate},  // the template with the installation folder filled in
    {L"Q_DAUDF1.DLL", Place::Driver, L"Q_DAUDF1.DLL"},
    {L"Q_SUPD.EXE", Place::Driver, kMainProgram},
    {kMainProgram, Place::Suite, kMainProgram},
    {L"Q_SORDER.EXE", Place::Suite, kMainProgram},
    {L"Q_SUTY.DLL", Place::Suite, L"Q_SUTY.DLL"},
    {L"Q_SINKORD.DLL", Place::Suite, L"Q_SINKORD.DLL"},
    {L"Q_SPRN.DLL", Place::Suite, L"Q_SPRN.DLL"},
    {L"Q_SRESENU.DLL", Place::Suite, L"Q_SRESENU.DLL"},
    {L"Q_SRESDEU.DLL", Place::Suite, L"Q_SRESDEU.DLL"},
    {L"Q_SRESARA.DLL", Place::Suite, L"Q_SRESARA.DLL"},
    {L"Q_SBMP.DLL", Place::Suite, L"Q_SBMP.DLL"},
    {L"Q_SMODEL.INI", Place::Suite, L"Q_SMODEL.INI"},
    {L"Q_SMANUAL.TXT", Place::Suite, L"Q_SMANUAL.TXT"},
};

// Registered by name only: the program uses the driver path just for its folder and never prints, and
// Wine's spooler accepts files that do not exist. A real driver ships both.
constexpr const wchar_t* kRenderingDriver = L"Q_SKITDRV.DLL";
constexpr const wchar_t* kConfigLibrary = L"Q_SKITUI.DLL";

constexpr const wchar_t* kOrvSetting = L"ORVSetting";
constexpr const wchar_t* kRunKey = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Starts with a blank so that callers can append it directly: code 5 gives " (error 5)".
std::wstring ErrorText(DWORD code)
{
    return L" (error " + std::to_wstring(code) + L")";
}

std::wstring Join(const std::wstring& folder, const wchar_t* name)
{
    return folder + L"\\" + name;
}

std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

void Say(const std::wstring& line)
{
    WriteText(stdout, line + L"\n");
}

bool Exists(const std::wstring& path)
{
    return FileExists(path.c_str()) != 0;
}

std::wstring ExeFolder()
{
    wchar_t path[MAX_PATH] = {};
    // A path that does not fit is cut and reported with the full buffer size as its length, so a
    // length of MAX_PATH counts as failure. The current folder is then used instead.
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return L".";
    const std::wstring full(path, length);
    return full.substr(0, full.rfind(L'\\'));
}

// The environment the kit's driver is registered for: on a 64-bit system a driver package is 64-bit and
// registers the system's own environment, also when this tool runs as a 32-bit program; null elsewhere.
wchar_t* DriverEnvironment()
{
    // The spooler's functions and structures take this text through a pointer without const, hence
    // the cast; the text itself must not be written to.
    return const_cast<wchar_t*>(NativePrintEnvironment());
}

// Where an installer puts a driver's files before it registers the driver.
std::wstring StagingFolder()
{
    wchar_t folder[MAX_PATH] = {};
    DWORD needed = 0;
    // The size is in bytes, not characters: 260 characters of 2 bytes are 520. On failure the
    // result is empty, which install reports and DeleteKitFiles skips.
    if (!GetPrinterDriverDirectoryW(nullptr, DriverEnvironment(), 1, reinterpret_cast<BYTE*>(folder), sizeof folder,
                                    &needed))
        return {};
    return folder;
}

// The folder the spooler keeps the installed kit driver's files in; empty when it is not installed.
std::wstring InstalledDriverFolder()
{
    DriverFileLocator locator;
    WideString dataFile;
    WideString folder;
    (void)locator.GetDriverFiles(kKitDriverName, &dataFile, &folder);  // not installed: the folder stays empty
    return folder;
}

std::wstring DriverKeyPath()
{
    return std::wstring(kDriverKeyPrefix) + kKitDriverName;
}

// The option, else the folder the installed driver's setup data names, else the default.
std::wstring SuiteFolderOf(const KitCommand& command)
{
    if (!command.suiteFolder.empty()) return command.suiteFolder;
    const WideString installed =
        SetupDataView::GetValueByDriver(kKitDriverName, DriverKeyPath().c_str(), L"InstallPath");
    return installed.empty() ? kDefaultSuiteFolder : installed;
}

// Reads the whole file or returns false; after false the content of bytes must not be used.
bool ReadBytes(const std::wstring& path, std::string* bytes)
{
    UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size = {};
    // The size must fit the 32-bit count that ReadFile takes, so 2147483647 bytes is the largest
    // file accepted.
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart > 0x7FFFFFFF) return false;
    bytes->assign(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // A short read counts as failure. An empty file succeeds, because 0 bytes are asked for and 0
    // are read.
    return ReadFile(file.get(), bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) &&
           read == bytes->size();
}

bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    // An existing file is emptied first and nobody else can open it while it is written. The
    // handle closes on return, so the file can be copied or read right after.
    UniqueKernelHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// Creates the missing folders one level at a time, because CreateDirectoryW makes only the last
// part of a path. For C:\KOLBA\Kit the search starts behind the drive's backslash and finds the
// one at index 8, so C:\KOLBA is made first; the next search finds none and the whole path is
// made.
std::wstring CreateFolderTree(const std::wstring& folder)
{
    // Each folder below the drive, outermost first.
    for (std::size_t at = folder.find(L'\\', 3);; at = folder.find(L'\\', at + 1)) {
        const std::wstring part = folder.substr(0, at);
        if (!CreateDirectoryW(part.c_str(), nullptr)) {
            const DWORD error = GetLastError();
            // A level that exists already is the normal case when the kit is installed again.
            if (error != ERROR_ALREADY_EXISTS) return L"cannot create folder " + part + ErrorText(error);
        }
        // Tested after the creation, since the round without a further backslash is the one that
        // makes the innermost folder.
        if (at == std::wstring::npos) return {};
    }
}

// A file that is already gone counts as deleted, so a remove that stopped halfway can simply be
// run again.
std::wstring DeleteIfThere(const std::wstring& path)
{
    if (DeleteFileW(path.c_str())) return {};
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    return L"cannot delete " + path + ErrorText(error);
}

// --- Printers ---------------------------------------------------------------------------------------------

struct PrinterFacts {
    // The driver comes before the port here, while AddPrinterQueue takes the port before the
    // driver. All three are plain strings, so the compiler would not notice a swap.
    std::wstring name;
    std::wstring driver;
    std::wstring port;
};

// The facts are filled in only on success; after false they are as the caller left them.
bool ReadPrinter(const std::wstring& printer, PrinterFacts* facts)
{
    wchar_t driver[kTextCapacity] = {};
    wchar_t port[kTextCapacity] = {};
    if (!GetPrinterDriverAndPort(printer.c_str(), driver, kTextCapacity, port, kTextCapacity)) return false;
    *facts = {printer, driver, port};
    return true;
}

std::wstring NoSuchPrinter(const std::wstring& printer)
{
    return L"there is no printer " + Quoted(printer);
}

bool IsKitDriver(const std::wstring& driver)
{
    // Case is ignored, so a driver reported in other capitals still counts as the kit's.
    return lstrcmpiW(driver.c_str(), kKitDriverName) == 0;
}

// Lists the local printers that use the kit's driver. The first call only asks for the size of the
// block, the second fills it; no printers at all means no size and an empty list.
std::vector<PrinterFacts> KitPrinters()
{
    DWORD needed = 0;
    DWORD count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    if (needed == 0) return {};
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[needed]());
    if (!block || !EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, block.get(), needed, &needed, &count)) return {};
    const auto* infos = reinterpret_cast<const PRINTER_INFO_2W*>(block.get());
    std::vector<PrinterFacts> printers;
    for (DWORD i = 0; i < count; ++i) {
        const PRINTER_INFO_2W& info = infos[i];
        if (info.pPrinterName == nullptr || info.pDriverName == nullptr || !IsKitDriver(info.pDriverName)) continue;
        // The texts lie inside the block, which is freed on return, so they are copied into
        // strings here. A missing port becomes an empty text, because a string cannot be built
        // from a null pointer.
        printers.push_back({info.pPrinterName, info.pDriverName, info.pPortName != nullptr ? info.pPortName : L""});
    }
    return printers;
}

std::wstring AddPrinterOn(const PrinterFacts& facts)
{
    if (!AddPrinterQueue(facts.name, facts.port, facts.driver))
        return L"cannot add printer " + Quoted(facts.name) + ErrorText(GetLastError());
    return {};
}

std::wstring DeletePrinterNamed(const std::wstring& printer)
{
    // The handle stays open until the failure text is complete, so closing it cannot replace the
    // error code that the text reports.
    const UniquePrinter handle = OpenPrinterForAdministration(printer);
    if (!handle || !DeletePrinter(handle.get()))
        return L"cannot delete printer " + Quoted(printer) + ErrorText(GetLastError());
    return {};
}

// False when the printer cannot be opened or has no such value; callers treat both as absent. A
// value longer than the 4 bytes offered also gives false.
bool ReadOrvSetting(const std::wstring& printer, DWORD* value)
{
    UniquePrinter handle;
    if (!OpenPrinterForUse(printer.c_str(), handle.put(), nullptr)) return false;
    DWORD needed = 0;
    return GetPrinterDataW(handle.get(), const_cast<wchar_t*>(kOrvSetting), nullptr, reinterpret_cast<BYTE*>(value),
                           sizeof *value, &needed) == ERROR_SUCCESS;
}

std::wstring WriteOrvSetting(const std::wstring& printer, bool clear, DWORD value)
{
    DWORD result = ERROR_SUCCESS;
    if (clear) {
        // Wine has no DeletePrinterDataW; its spooler reads printer data from this key, so the value goes here.
        const std::wstring key =
            L"System\\CurrentControlSet\\Control\\Print\\Printers\\" + printer + L"\\PrinterDriverData";
        // Returns its error code directly, so GetLastError is not used here. A missing key or
        // value means there is nothing to clear, which is success.
        result = static_cast<DWORD>(RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), kOrvSetting));
        if (result == ERROR_FILE_NOT_FOUND) return {};
    } else {
        const UniquePrinter handle = OpenPrinterForAdministration(printer);
        if (!handle) return L"cannot open printer " + Quoted(printer) + ErrorText(GetLastError());
        // Setting goes through the spooler and needs a handle opened for administration, while
        // reading makes do with one opened for use.
        result = SetPrinterDataW(handle.get(), const_cast<wchar_t*>(kOrvSetting), REG_DWORD,
                                 reinterpret_cast<BYTE*>(&value), sizeof value);
    }
    if (result == ERROR_SUCCESS) return {};
    return L"cannot change \"ORVSetting\" of printer " + Quoted(printer) + ErrorText(result);
}

// --- Registry ---------------------------------------------------------------------------------------------

std::wstring InkOrderKeyPath()
{
    return L"Software\\KOLBA\\" + std::wstring(kKitDriverName) + L" IO_URL";
}

// The driver package's installer has the system's bitness: on a 64-bit system it writes the 64-bit view,
// also when this tool runs as a 32-bit program (the flag changes nothing on a 32-bit system).
constexpr REGSAM kInstallerView = KEY_WOW64_64KEY;

// The key's existence is the whole setting; no value inside it is read or written. Create, delete
// and this test must use the same registry view, or a 32-bit kitctl on a 64-bit system would look
// at a different key from the one it made.
bool InkOrderOn()
{
    UniqueRegKey key;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, InkOrderKeyPath().c_str(), 0, KEY_READ | kInstallerView, key.put()) ==
           ERROR_SUCCESS;
}

std::wstring SetInkOrder(bool on)
{
    UniqueRegKey key;
    // Creating a key that exists just opens it, so switching on twice succeeds.
    const LONG result = on ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, InkOrderKeyPath().c_str(), 0, nullptr, 0,
                                             KEY_WRITE | kInstallerView, nullptr, key.put(), nullptr)
                           : RegDeleteKeyExW(HKEY_LOCAL_MACHINE, InkOrderKeyPath().c_str(), kInstallerView, 0);
    // Switching off twice succeeds too: a key that is not there counts as deleted.
    if (result == ERROR_SUCCESS || (!on && result == ERROR_FILE_NOT_FOUND)) return {};
    return L"cannot " + std::wstring(on ? L"create" : L"delete") + L" the ink-ordering key HKLM\\" + InkOrderKeyPath() +
           ErrorText(static_cast<DWORD>(result));
}

// Empty when the value does not exist.
std::wstring ReadRunValue(const std::wstring& name)
{
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size < sizeof(wchar_t))
        return {};
    // The size is in bytes and includes the ending zero: the text "ab" takes 6 bytes, so 3
    // characters are reserved. The string is cut to its real length below.
    std::wstring data(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, data.data(), &size) !=
        ERROR_SUCCESS)
        return {};
    data.resize(BoundedLength(data.c_str(), data.size()));
    return data;
}

// --- Commands ---------------------------------------------------------------------------------------------

std::wstring RegisterDriver()
{
    // The driver structure holds writable pointers, so the constants are copied into strings.
    // These must live until the spooler call returns, because the structure only points to them.
    std::wstring name = kKitDriverName;
    std::wstring driverPath = kRenderingDriver;
    std::wstring dataFile = kDataFile;
    std::wstring configFile = kConfigLibrary;
    std::wstring dependents;
    // Dependent files are passed as one text in which a zero ends each name and another zero ends
    // the list: Q_SKIT.INF, zero, Q_DAUDF1.DLL, zero, Q_SUPD.EXE, zero, zero. The data file has a
    // field of its own and is left out. The zeros are added as characters, since a literal "\0"
    // would append nothing.
    for (const KitFile& file : kKitFiles)
        if (file.place == Place::Driver && std::wcscmp(file.name, kDataFile) != 0)
            dependents += std::wstring(file.name) + L'\0';
    dependents += L'\0';
    // Zeroed first, so the fields not set below, such as the monitor name and the default data
    // type, are null.
    DRIVER_INFO_3W info = {};
    info.cVersion = 3;
    info.pName = name.data();
    info.pEnvironment = DriverEnvironment();
    info.pDriverPath = driverPath.data();
    info.pDataFile = dataFile.data();
    info.pConfigFile = configFile.data();
    info.pDependentFiles = dependents.data();
    // The spooler copies the staged files by name into the driver's own folder.
    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&info), APD_COPY_ALL_FILES))
        return L"the spooler refused the driver" + ErrorText(GetLastError());
    return {};
}

std::wstring Install(const KitCommand& command)
{
    const std::wstring source = command.sourceFolder.empty() ? ExeFolder() : command.sourceFolder;
    // A folder used by an earlier install is not looked up: without the option the default
    // applies, even when the installed driver names another folder.
    const std::wstring suite = command.suiteFolder.empty() ? kDefaultSuiteFolder : command.suiteFolder;

    // Everything is read and checked before anything changes.
    for (const KitFile& file : kKitFiles)
        if (!Exists(Join(source, file.source))) return L"missing kit file " + Join(source, file.source);
    std::string setupTemplate;
    if (!ReadBytes(Join(source, kSetupTemplate), &setupTemplate))
        return L"cannot read " + Join(source, kSetupTemplate) + ErrorText(GetLastError());
    std::wstring reason;
    const std::string setupData = FillSetupData(setupTemplate, suite, &reason);
    if (setupData.empty()) return reason;
    const std::wstring staging = StagingFolder();
    if (staging.empty()) return L"the spooler reports no driver folder" + ErrorText(GetLastError());

    // Changes begin here, and a later failure undoes none of them. Running install again
    // overwrites what is there, and remove also clears the staging folder.
    if (std::wstring failure = CreateFolderTree(suite); !failure.empty()) return failure;
    for (const KitFile& file : kKitFiles) {
        const std::wstring target = Join(file.place == Place::Suite ? suite : staging, file.name);
        // The template is recognised by its source name and written from the filled text in
        // memory; the other files are copied as they are. FALSE lets the copy replace a file from
        // an earlier install.
        const bool written = std::wcscmp(file.source, kSetupTemplate) == 0
                                 ? WriteBytes(target, setupData)
                                 : CopyFileW(Join(source, file.source).c_str(), target.c_str(), FALSE) != FALSE;
        if (!written) return L"cannot write " + target + ErrorText(GetLastError());
    }
    // The files must be staged by now, because the driver is registered by bare file names that
    // the spooler looks up in the staging folder.
    if (std::wstring failure = RegisterDriver(); !failure.empty()) return failure;

    // The staged copies must now be in the folder the spooler reports, as they are: that is where the
    // program looks. Then they are not needed any more.
    const std::wstring folder = InstalledDriverFolder();
    if (folder.empty()) return L"the spooler does not list the driver it accepted";
    for (const KitFile& file : kKitFiles) {
        if (file.place != Place::Driver) continue;
        std::string staged;
        std::string placed;
        // Compares whole contents, so an older file that the spooler left in place is noticed as
        // well as a missing one.
        if (!ReadBytes(Join(staging, file.name), &staged) || !ReadBytes(Join(folder, file.name), &placed) ||
            staged != placed)
            return L"the spooler did not place " + std::wstring(file.name) + L" into " + folder;
        // A staged file goes only after its own copy has matched, so a mismatch leaves that file
        // and the ones after it staged.
        if (std::wstring failure = DeleteIfThere(Join(staging, file.name)); !failure.empty()) return failure;
    }
    // Done last, so an install that failed earlier does not create the key. Installing again
    // switches ink ordering back on if it had been switched off.
    if (std::wstring failure = SetInkOrder(true); !failure.empty()) return failure;
    Say(L"installed driver " + Quoted(kKitDriverName) + L" in " + folder);
    Say(L"installed the suite in " + suite);
    return {};
}

std::wstring DeleteKitFiles(const std::wstring& dir, Place place)
{
    // An empty folder means there is none. Joined with a name it would give a path such as
    // \Q_SKIT.DAT, in the root of the current drive.
    if (dir.empty()) return {};
    for (const KitFile& file : kKitFiles) {
        if (file.place != place) continue;
        if (std::wstring failure = DeleteIfThere(Join(dir, file.name)); !failure.empty()) return failure;
    }
    return {};
}

std::wstring Remove(const KitCommand& command)
{
    // Read while the driver's setup data can still be found.
    const std::wstring suite = SuiteFolderOf(command);
    // The printers go first, because the spooler refuses to delete a driver that a printer still
    // uses.
    for (const PrinterFacts& printer : KitPrinters()) {
        if (std::wstring failure = DeletePrinterNamed(printer.name); !failure.empty()) return failure;
        Say(L"deleted printer " + Quoted(printer.name));
    }
    // Asked before the driver is deleted; afterwards the spooler no longer lists it and its
    // leftover files could not be found.
    const std::wstring folder = InstalledDriverFolder();
    // Without a registered driver the rest still runs, which clears up after an install that
    // failed before registration.
    if (!folder.empty()) {
        if (!DeletePrinterDriverW(nullptr, DriverEnvironment(), const_cast<wchar_t*>(kKitDriverName)))
            return L"the spooler did not delete the driver" + ErrorText(GetLastError());
        Say(L"removed driver " + Quoted(kKitDriverName));
    }
    // The spooler leaves the driver's files behind; staged ones are left over from an install that failed.
    for (const auto& [dir, place] : {std::pair{folder, Place::Driver}, std::pair{StagingFolder(), Place::Driver},
                                     std::pair{suite, Place::Suite}}) {
        if (std::wstring failure = DeleteKitFiles(dir, place); !failure.empty()) return failure;
    }
    if (std::wstring failure = SetInkOrder(false); !failure.empty()) return failure;
    // RemoveDirectoryW deletes only an empty folder, so files that are not the kit's survive along
    // with it. Only the innermost folder goes: for C:\KOLBA\Kit, C:\KOLBA stays.
    if (!Exists(suite))
        Say(L"no suite folder " + suite);
    else if (RemoveDirectoryW(suite.c_str()))
        Say(L"removed the suite from " + suite);
    else
        Say(L"removed the suite's files; kept folder " + suite + L", which holds other files");
    return {};
}

// One line per kit file of that place: its name and whether it is in the folder.
std::wstring FileLines(const std::wstring& folder, Place place)
{
    std::wstring lines;
    for (const KitFile& file : kKitFiles)
        if (file.place == place)
            lines +=
                L"  " + std::wstring(file.name) + (Exists(Join(folder, file.name)) ? L": present\n" : L": missing\n");
    return lines;
}

std::wstring Status(const KitCommand& command)
{
    const std::wstring folder = InstalledDriverFolder();
    std::wstring text = L"driver " + Quoted(kKitDriverName) + L": " +
                        (folder.empty() ? L"not installed" : L"installed in " + folder) + L"\n";
    // Driver files are listed only when there is a folder to look in. The suite's files are listed
    // in either case, since the suite folder falls back to the default.
    if (!folder.empty()) {
        text += FileLines(folder, Place::Driver);
        DriverFileLocator locator;
        WideString setupData;
        (void)locator.GetSetupDataFileByDriver(kKitDriverName, &setupData);  // none: stays empty
        text += L"  setup data: " + (setupData.empty() ? L"not found" : setupData) + L"\n";
    }
    text += L"ink ordering: " + std::wstring(InkOrderOn() ? L"on" : L"off") + L"\n";
    const std::wstring suite = SuiteFolderOf(command);
    text += L"suite folder " + suite + L"\n" + FileLines(suite, Place::Suite);
    const std::vector<PrinterFacts> printers = KitPrinters();
    text += L"printers of the driver: " + std::to_wstring(printers.size()) + L"\n";
    for (const PrinterFacts& printer : printers) {
        DWORD orv = 0;
        const std::wstring startup = ReadRunValue(printer.name);
        // The condition runs before the branch it selects, so orv is already filled in when it is
        // turned into text.
        text += L"  " + Quoted(printer.name) + L" on port " + printer.port + L", ORVSetting " +
                (ReadOrvSetting(printer.name, &orv) ? std::to_wstring(orv) : L"absent") + L", start-up value " +
                (startup.empty() ? L"absent" : startup) + L"\n";
    }
    // Written directly, because the text already ends with a line break and Say would add another.
    WriteText(stdout, text);
    return {};
}

std::wstring AddKitPrinter(const std::wstring& printer, const std::wstring& port)
{
    PrinterFacts existing;
    // Asking again for the same driver and port is success, so a script can repeat the command. A
    // printer of that name with another driver or port is left alone and reported.
    if (ReadPrinter(printer, &existing)) {
        if (IsKitDriver(existing.driver) && lstrcmpiW(existing.port.c_str(), port.c_str()) == 0) {
            Say(L"printer " + Quoted(printer) + L" is already there");
            return {};
        }
        return L"printer " + Quoted(printer) + L" already exists with driver " + Quoted(existing.driver) +
               L" on port " + existing.port + L"; delete it first";
    }
    if (InstalledDriverFolder().empty()) return L"the kit's driver is not installed; run kitctl install first";
    if (std::wstring failure = AddPrinterOn({printer, kKitDriverName, port}); !failure.empty()) return failure;
    Say(L"added printer " + Quoted(printer) + L" on port " + port);
    return {};
}

// Only the driver, port and ORVSetting carry over. A start-up value is stored under the printer's
// name and stays under the old one.
std::wstring RenamePrinter(const std::wstring& from, const std::wstring& to)
{
    // Case is ignored, so renaming Lab to LAB is refused here.
    if (lstrcmpiW(from.c_str(), to.c_str()) == 0) return L"printer " + Quoted(from) + L" already has that name";
    PrinterFacts facts;
    if (!ReadPrinter(from, &facts)) return NoSuchPrinter(from);
    PrinterFacts taken;
    if (ReadPrinter(to, &taken)) return L"printer " + Quoted(to) + L" already exists";
    // Read before the deletion, because printer data disappears with its printer.
    DWORD orv = 0;
    const bool hasOrv = ReadOrvSetting(from, &orv);

    // Wine's spooler cannot rename a queue, so the printer is deleted and added again.
    if (std::wstring failure = DeletePrinterNamed(from); !failure.empty()) return failure;
    PrinterFacts renamed = facts;
    renamed.name = to;
    if (std::wstring failure = AddPrinterOn(renamed); !failure.empty()) {
        AddPrinterOn(facts);
        if (hasOrv) WriteOrvSetting(from, false, orv);
        return failure + L"; printer " + Quoted(from) + L" was added again";
    }
    // A value that was absent stays absent instead of becoming 0. If writing fails, the printer
    // keeps its new name.
    if (hasOrv) {
        if (std::wstring failure = WriteOrvSetting(to, false, orv); !failure.empty()) return failure;
    }
    Say(L"renamed printer " + Quoted(from) + L" to " + Quoted(to));
    return {};
}

// The driver is not checked, so this deletes a printer of another driver as well. A missing
// printer counts as success.
std::wstring DeleteKitPrinter(const std::wstring& printer)
{
    PrinterFacts facts;
    if (!ReadPrinter(printer, &facts)) {
        Say(L"printer " + Quoted(printer) + L" is not there");
        return {};
    }
    if (std::wstring failure = DeletePrinterNamed(printer); !failure.empty()) return failure;
    Say(L"deleted printer " + Quoted(printer));
    return {};
}

std::wstring SetOrvSetting(const std::wstring& printer, const std::wstring& valueText)
{
    PrinterFacts facts;
    if (!ReadPrinter(printer, &facts)) return NoSuchPrinter(printer);
    unsigned long value = 0;
    bool clear = false;
    // The result is not tested, because ParseKitArguments has already let the same text through
    // this function. The text is either "clear" or a number that fits a DWORD.
    ParseOrvValue(valueText, &value, &clear);
    if (std::wstring failure = WriteOrvSetting(printer, clear, value); !failure.empty()) return failure;
    Say(L"printer " + Quoted(printer) + L": ORVSetting " + (clear ? L"removed" : L"= " + valueText));
    return {};
}

// Writes a new parameter file, points the start-up value at it, and only then deletes the file the
// former value named. If a step fails, the former value still names a file that this function has
// not touched.
std::wstring WriteStartup(const std::wstring& printer, const std::wstring& program)
{
    if (!Exists(program)) return L"missing file " + program;
    PrinterFacts facts;
    if (!ReadPrinter(printer, &facts)) return NoSuchPrinter(printer);
    wchar_t model[kTextCapacity] = {};
    GetModelIDFromDriver(printer.c_str(), facts.driver.c_str(), model, kTextCapacity);

    // The printer's whole identity, so that the program gets as far as withdrawing the icon when the
    // printer is gone by the next log-on.
    const std::vector<unsigned char> bytes =
        ParamFileBytes(FormatSuiteProgramParams(L"", printer.c_str(), model, facts.driver.c_str(), facts.port.c_str()));
    TempFile file;
    DWORD written = 0;
    if (!file.Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written))
        return L"cannot write a parameter file into the temporary folder" + ErrorText(GetLastError());
    const std::wstring paramFile = file.Name();

    // Read before the value is overwritten, as it is the only record of the former parameter
    // file's name.
    const std::wstring previous = ReadRunValue(printer);
    const std::wstring data = StartupValueData(program, paramFile);
    // The size is in bytes and includes the ending zero: 10 characters give (10 + 1) * 2 = 22.
    const LONG result = RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, printer.c_str(), REG_SZ, data.c_str(),
                                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    if (result != ERROR_SUCCESS) {
        // Without the value nothing would name the new file, so it is removed at once.
        file.Delete();
        return L"cannot write the start-up value " + Quoted(printer) + ErrorText(static_cast<DWORD>(result));
    }
    // A value written before named a parameter file of its own, which nothing else would remove.
    wchar_t oldFile[kTextCapacity] = {};
    // The names are compared, ignoring case as Windows paths do, so that a file the new value uses
    // is not deleted. With no former value there is nothing to delete.
    if (ParamFileOfRunValue(previous.c_str(), oldFile, kTextCapacity) && lstrcmpiW(oldFile, paramFile.c_str()) != 0)
        DeleteFileW(oldFile);

    Say(L"start-up value " + Quoted(printer) + L": " + data);
    return {};
}

}  // namespace

// The command must come from ParseKitArguments: the operands are indexed without a check, and only
// the parser makes sure that each verb has as many as it uses.
std::wstring RunKitCommand(const KitCommand& command)
{
    const std::vector<std::wstring>& operands = command.operands;
    switch (command.verb) {
        case KitVerb::Install:
            return Install(command);
        case KitVerb::Remove:
            return Remove(command);
        case KitVerb::Status:
            return Status(command);
        case KitVerb::PrinterAdd:
            return AddKitPrinter(operands[0], operands[1]);
        case KitVerb::PrinterRename:
            return RenamePrinter(operands[0], operands[1]);
        case KitVerb::PrinterDelete:
            return DeleteKitPrinter(operands[0]);
        case KitVerb::OrvSetting:
            return SetOrvSetting(operands[0], operands[1]);
        case KitVerb::Startup:
            return WriteStartup(operands[0], operands[1]);
        case KitVerb::InkOrder: {
            // Any text but "on" would switch off here; the parser lets only "on" and "off"
            // through.
            std::wstring failure = SetInkOrder(operands[0] == L"on");
            if (failure.empty()) Say(L"ink ordering " + operands[0]);
            return failure;
        }
        // There is nothing to carry out, so help ends as success with no output from here.
        case KitVerb::Help:
            break;
    }
    return {};
}

void WriteText(std::FILE* stream, const std::wstring& text)
{
    // The conversion treats a length of 0 as an error, so an empty text ends here.
    if (text.empty()) return;
    const int size = static_cast<int>(text.size());
    // The first call only measures. As the length is passed, no ending zero is counted: "Tür" is 3
    // characters and becomes 4 bytes.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    // Pushes the line out at once, so progress shows through a pipe while a slow spooler step is
    // still running.
    std::fflush(stream);
}
