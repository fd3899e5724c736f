/*
 * Collects what the spooler, the driver's setup data, the registry, the log settings and the
 * shared instance map say about one printer, and adds it to the report line by line.
 * GatherSupportReport runs the sections in a fixed order because they feed each other through
 * Identity: AddPrinter fills in driver, port and the found flag, AddDriverFiles decides whether
 * the setup data can be asked, and AddComponents stores the model id. A section that lacks its
 * input adds a line with the reason and returns, so the sections after it still run.
 */
#include "report/support_report.h"

#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "base/diagnostic_log.h"
#include "base/temp_file.h"
#include "base/unique_handle.h"
#include "config/command_line_info.h"
#include "config/driver_menu_keys.h"
#include "config/helper_library.h"
#include "config/language.h"
#include "config/param_file.h"
#include "config/param_file_layout.h"
#include "config/printer_presence.h"
#include "config/printer_records.h"
#include "config/profile.h"
#include "config/reg_redirect.h"
#include "config/registry_key.h"
#include "config/run_value_scan.h"
#include "config/startup_registration.h"
#include "instances/instance_map.h"
#include "report/map_records.h"
#include "setupdata/driver_file_locator.h"
#include "setupdata/setup_data_cache.h"
#include "setupdata/setup_data_view.h"

namespace {

// Driver key values the program asks of the setup data, in the order it asks them.
constexpr const wchar_t* kDriverValues[] = {L"ModelID", L"MapFileName", L"InstallPath",      L"Profile",
                                            L"Q_SRUN",  L"DepExe",      L"DriverUpdateName", L"SMRT_VENDRA"};

// The components start-up and the menu commands would load or start, each found by the program's own lookup.
using PathLookup = int (*)(wchar_t*, std::size_t, const wchar_t*, const wchar_t*, const wchar_t*);
// One row of the component table. The lookup fills a path buffer and returns zero when it finds
// nothing, in which case the text in missing takes the place of the path.
struct Component {
    const wchar_t* name;
    PathLookup lookup;
    const wchar_t* missing;  // the reason when the lookup finds nothing
};
// AddComponents prints the rows in this order. A lookup added here must take its arguments as
// buffer, capacity, driver, model and printer, because the loop passes them by position and three
// of them have the same type.
constexpr Component kComponents[] = {
    {L"Resource library", GetResDllPath, L"none (no language section or installation folder)"},
    {L"Bitmap library", GetBmpDllPath, L"none (icons come from the resource library)"},
    {L"Printer library", GetPrnDllPath, L"none (no \"PrnDll\" or installation folder)"},
    {L"Main program", GetMainExePath, L"none (no \"Q_SRUN\" and no Q_S20RN1.EXE in the installation folder)"},
};

// A path with whether it is there, for a component the program would load or read.
WideString PathWithPresence(const WideString& path)
{
    // The path is printed in both cases, so a missing file still shows where it was expected.
    return path + (FileExists(path.c_str()) ? L" (present)" : L" (missing)");
}

// "Name: size" and "Name last written" lines of a file, or one line saying it is not there.
void AddFileFacts(ReportLines& out, const WideString& name, const WideString& path)
{
    // The name is a prefix for both lines: "Setup-data file" gives "Setup-data file size" and
    // "Setup-data file last written".
    FileIdentity file;
    if (!ReadFileIdentity(path, &file)) {
        out.Add(name + L" size", L"unknown (no such file)");
        return;
    }
    out.Add(name + L" size", ByteCount(file.size));
    out.Add(name + L" last written", UtcTime(file.lastWrite));
}

// A 32-bit number as the program reads it.
WideString NumberOrNotSet(HKEY key, const wchar_t* name)
{
    DWORD value = 0;
    // A failed read is shown as "not set", whatever its cause, while a stored zero is shown as
    // "0".
    return ReadDword(key, name, &value) ? std::to_wstring(value) : WideString(L"not set");
}

// What the sections learn about the printer and pass on. Only the printer name is set at the
// start; driver and port stay empty unless the printer opens, and model stays empty until
// AddComponents has read it.
struct Identity {
    WideString printer;
    WideString driver;
    WideString port;
    WideString model;
    bool found = false;
};

// Opens the printer to see whether the spooler knows it, then asks for its driver, port and
// monitoring state. Unless it is present, found stays false and the driver name empty, which later
// sections take as their sign to report "unknown".
void AddPrinter(ReportLines& out, Identity& id)
{
    out.Add(L"Printer name", Quoted(id.printer));
    UniquePrinter handle;
    DWORD error = ERROR_SUCCESS;
    const PrinterPresence presence = OpenPrinterChecked(id.printer.c_str(), handle, &error);
    // Only the outcome of the opening is needed, so the printer handle is closed before the
    // spooler is asked anything more.
    handle.reset();
    if (presence != PrinterPresence::Present) {
        // Gone and unreachable are kept apart: the first is a definite answer, the second carries
        // the spooler's error number because the printer may still exist.
        out.Add(L"Printer", presence == PrinterPresence::Gone
                                ? WideString(L"not found (the spooler knows no printer of this name)")
                                : L"not reachable (spooler error " + std::to_wstring(error) + L")");
        return;
    }
    id.found = true;
    out.Add(L"Printer", L"found");
    // The buffers start as empty strings because the result of the call below is not looked at; a
    // name it does not fill in is then reported as unknown.
    wchar_t driver[kTextCapacity] = {};
    wchar_t port[kTextCapacity] = {};
    GetPrinterDriverAndPort(id.printer.c_str(), driver, kTextCapacity, port, kTextCapacity);
    id.driver = driver;
    id.port = port;
    out.Add(L"Driver name", id.driver.empty() ? WideString(L"unknown (the spooler names none)") : id.driver);
    out.Add(L"Port name", id.port.empty() ? WideString(L"unknown (the spooler names none)") : id.port);
    // The answer has three states: 1 is off, 0 is on, and any other value means it could not be
    // determined.
    const int disabled = IsMonitoringDisabled(id.printer.c_str());
    out.Add(L"Monitoring (printer data \"ORVSetting\")", disabled == 1   ? L"off"
                                                         : disabled == 0 ? L"on"
                                                                         : L"unknown (the spooler cannot tell now)");
}

// The driver's files as the program locates them; true when the setup-data file is there to be read.
bool AddDriverFiles(ReportLines& out, const Identity& id)
{
    if (!id.found) {
        out.Add(L"Driver files", L"unknown (printer not found)");
        return false;
    }
    DriverFileLocator locator;
    DriverFacts facts;
    if (!locator.GetDriverFacts(id.printer.c_str(), &facts)) {
        out.Add(L"Driver files", L"unknown (the spooler gives no driver information)");
        return false;
    }
    // A missing folder is reported and the section goes on, but a missing data file ends it,
    // because the setup-data file is found through the data file.
    out.Add(L"Driver folder", facts.directory.empty() ? WideString(L"unknown (no driver path)") : facts.directory);
    if (facts.dataFile.empty()) {
        out.Add(L"Driver data file", L"none (the spooler names no data file)");
        out.Add(L"Setup-data file", L"none (no driver data file to name it)");
        return false;
    }
    out.Add(L"Driver data file", PathWithPresence(facts.dataFile));
    WideString path;
    WideString directory;
    if (!locator.LocateSetupDataByPrinter(id.printer.c_str(), &path, &directory)) {
        out.Add(L"Setup-data file", L"none (the driver data file has no \"SADatI\" entry)");
        return false;
    }
    out.Add(L"Setup-data file", path);
    AddFileFacts(out, L"Setup-data file", path);
    // The lookup can name a file that is not on disk, so its presence is tested separately. This
    // result becomes haveSetupData for the sections that follow.
    return FileExists(path.c_str()) != 0;
}

// Asks the setup data for the driver values, the menu separators and the menu commands. Driver
// values and separators get a line even when empty, whereas empty menu commands are left out and
// only the number found is given.
void AddSetupDataAnswers(ReportLines& out, const Identity& id, bool haveSetupData)
{
    wchar_t driverKey[kTextCapacity];
    wchar_t menuKey[kTextCapacity];
    // The chain stops at the first failure, so past this test both key paths are complete. The
    // driver name is part of each path, which is why AddPrinter must have run before.
    if (!haveSetupData || !FormatDriverKeyPath(driverKey, kTextCapacity, id.driver.c_str()) ||
        !FormatMenuKeyPath(menuKey, kTextCapacity, id.driver.c_str())) {
        out.Add(L"Setup data", L"no answers (no setup-data file to read)");
        return;
    }
    const auto answer = [](const WideString& value) { return value.empty() ? WideString(L"not set") : value; };
    for (const wchar_t* name : kDriverValues) {
        // The printer-removal watch asks for the ink-ordering library by driver: the printer may be gone then.
        const WideString value = std::wcscmp(name, L"SMRT_VENDRA") == 0
                                     ? SetupDataView::GetValueByDriver(id.driver.c_str(), driverKey, name)
                                     : SetupDataView::GetValueByPrinter(id.printer.c_str(), driverKey, name);
        out.Add(L"Setup data \"" + WideString(name) + L"\"", answer(value));
    }
    out.Add(L"Setup data menu \"Separators\"",
            answer(SetupDataView::GetValueByPrinter(id.printer.c_str(), menuKey, L"Separators")));
    int items = 0;
    // An unused menu id does not end the loop: with commands at only the first and third id, two
    // lines are printed and the count is 2.
    for (UINT menuId = kFirstExMenuId; menuId < kFirstExMenuId + kExMenuItemCount; ++menuId) {
        wchar_t valueName[16];
        if (!FormatMenuValueName(valueName, 16, menuId)) continue;
        const WideString command = SetupDataView::GetValueByPrinter(id.printer.c_str(), menuKey, valueName);
        if (command.empty()) continue;
        ++items;
        out.Add(L"Setup data menu \"" + WideString(valueName) + L"\"", command);
    }
    out.Add(L"Setup data menu items", std::to_wstring(items));
}

// The model id and the components the program's start-up would choose with it.
void AddComponents(ReportLines& out, Identity& id, bool haveSetupData)
{
    // These pointers lead into the strings of id, so printer and driver must not be assigned again
    // in this function. The model is assigned below, and its pointer is taken only afterwards.
    const wchar_t* printer = id.printer.c_str();
    const wchar_t* driver = id.driver.c_str();
    if (id.found && !id.driver.empty()) {
        // The helper library is looked for by the driver's name, as registry redirection is switched on.
        HelperPathResolver resolver(REDIRECT_BY_DRIVER, driver);
        out.Add(L"Helper library", PathWithPresence(resolver.LibraryPath()));
    } else {
        out.Add(L"Helper library", L"unknown (no driver)");
    }
    if (haveSetupData) {
        wchar_t model[kTextCapacity] = {};
        GetModelIDFromDriver(printer, driver, model, kTextCapacity);
        id.model = model;
    }
    // An empty model has two causes, told apart by haveSetupData: the setup data was asked and had
    // none, or there was nothing to ask. Either way the lookups below cannot run, since they all
    // take the model id.
    if (id.model.empty()) {
        out.Add(L"Model id", haveSetupData ? L"none (no \"ModelID\" in the setup data: the program would not start)"
                                           : L"unknown (no setup data)");
        return;
    }
    out.Add(L"Model id", id.model);
    const wchar_t* model = id.model.c_str();
    wchar_t path[kTextCapacity];

    // The condition is evaluated before either branch, so path is read only once the lookup has
    // filled it. The text is copied into the report, which leaves the buffer free for the
    // component loop.
    out.Add(L"Installation folder", GetInstallPath(path, kTextCapacity, driver, model, printer)
                                        ? WideString(path)
                                        : WideString(L"none (\"InstallPath\" not set or not a folder)"));
    // The model id serves as the value name here, under kProfileKey. The lambda is called on the
    // spot so that the value is fetched once and then tested for being empty.
    out.Add(L"Setup data profile \"" + id.model + L"\"", [&] {
        const WideString value = SetupDataView::GetValueByPrinter(printer, kProfileKey, model);
        return value.empty() ? WideString(L"not set") : value;
    }());
    wchar_t datPath[kTextCapacity];
    // Returning here also leaves out the language section and every component line. A lookup that
    // succeeds with an empty path counts as none.
    if (!GetDatPath(datPath, kTextCapacity, driver, model, printer) || datPath[0] == L'\0') {
        out.Add(L"Model data file", L"none (no \"Profile\" in the setup data: the icon would be withdrawn)");
        return;
    }
    out.Add(L"Model data file", PathWithPresence(datPath));
    wchar_t section[kTextCapacity] = {};
    // Both tests are needed: the result must not be negative and the section must have a name. The
    // buffer starts empty, so a section that was never written fails the second test.
    out.Add(L"Language section", SelectLanguageSection(section, kTextCapacity, datPath) >= 0 && section[0] != L'\0'
                                     ? WideString(section)
                                     : WideString(L"none (no \"Language\" entry with an existing \"ResDll\")"));
    // Each row stands alone: when one lookup finds nothing, its reason is printed and the next row
    // is still tried with the same buffer.
    for (const Component& component : kComponents)
        out.Add(component.name, component.lookup(path, kTextCapacity, driver, model, printer)
                                    ? PathWithPresence(path)
                                    : WideString(component.missing));
}

// The log switch read the way the log reads it at a process's start (4 bytes, type not looked at, on when
// not zero), without switching this process's own log on.
void AddDiagnosticLog(ReportLines& out)
{
    // The tests below go from the outermost cause inwards: key, value, size, any other error, and
    // last the number itself. The number is used only after the read has succeeded, so their order
    // must be kept.
    const LogSwitch logSwitch = ReadLogSwitch(kLogSwitchValue);
    const long rc = logSwitch.result;
    const unsigned long number = logSwitch.number;
    WideString state;
    if (!logSwitch.keyOpened)
        state = L"off (no key HKEY_CURRENT_USER\\" + WideString(kLogSwitchKey) + L")";
    else if (rc == ERROR_FILE_NOT_FOUND)
        state = L"off (no \"Q_SIC\" value)";
    else if (rc == ERROR_MORE_DATA)
        state = L"off (\"Q_SIC\" holds more than 4 bytes)";
    else if (rc != ERROR_SUCCESS)
        state = L"off (\"Q_SIC\" not readable, error " + std::to_wstring(rc) + L")";
    else if (number == 0)
        state = L"off (\"Q_SIC\" is 0)";
    else
        state = L"on (\"Q_SIC\" is " + std::to_wstring(number) + L")";
    out.Add(L"Diagnostic log", state);
    wchar_t logPath[kTextCapacity] = {};
    if (!ChooseLogPath(logPath, kTextCapacity)) {
        out.Add(L"Log file", L"unknown (the path does not fit 260 characters)");
        return;
    }
    // The chosen path is listed whether or not a log exists there; the size line then tells which,
    // with "not present" for a file that cannot be identified.
    out.Add(L"Log file", logPath);
    FileIdentity file;
    out.Add(L"Log file size", ReadFileIdentity(logPath, &file) ? ByteCount(file.size) : WideString(L"not present"));
}

// Finds the current user's record for the printer and lists three of its values. It needs only the
// printer name, so it also runs for a printer the spooler does not know.
void AddMonitoringRecord(ReportLines& out, const Identity& id)
{
    wchar_t path[kTextCapacity] = {};
    const int found = FindPrinterRecord(id.printer.c_str(), 0, path, kTextCapacity);
    // Zero means found, with path filled in. Code 4 means that the user has no records at all, and
    // any other code that this printer's record is absent.
    if (found != 0) {
        out.Add(L"Monitoring record", found == 4 ? L"not present (no records of this user yet)"
                                                 : L"not present (the program creates it at its next start)");
        return;
    }
    // The path is relative to HKEY_CURRENT_USER: the root is added for display only, and the bare
    // path is what gets opened.
    out.Add(L"Monitoring record", L"HKEY_CURRENT_USER\\" + WideString(path));
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
        out.Add(L"Monitoring record values", L"unknown (the record does not open for reading)");
        return;
    }
    for (const wchar_t* name : {kRecordTrayIconEnable, kRecordTrayIconSelected, kRecordSetting})
        out.Add(L"Record \"" + WideString(name) + L"\"", NumberOrNotSet(key.get(), name));
}

// The parameter file's switches, read from its bytes: reading it through the command-line parser would
// delete it, as the program does with a file it has read.
void AddParamFileSwitches(ReportLines& out, const wchar_t* named)
{
    TempFile file;
    BYTE* data = nullptr;
    DWORD size = 0;
    WideString path = named;
    // Two places are tried, first the name as given and then the same name in the temporary
    // folder. path ends up as the one that could be read, so the report shows the file actually
    // used.
    if (!file.ReadAll(path.c_str(), &data, &size)) {
        // Where the program looks for a file not found as named.
        wchar_t inFolder[kTextCapacity];
        const bool fits = ParamFileInFolder(TempFolderOrCurrent().c_str(), named, inFolder, kTextCapacity);
        if (fits) path = inFolder;
        // The second read is tried only if the folder path fitted; otherwise path still holds the
        // name that has already failed.
        if (!fits || !file.ReadAll(path.c_str(), &data, &size)) {
            out.Add(L"Parameter file read", L"no (not found as named nor in the temporary folder)");
            return;
        }
    }
    out.Add(L"Parameter file read", path);
    // Two bytes are taken off the size that ReadAll gives, both here and for the text handed to
    // the scanner: a size of 120 is shown as 118 bytes.
    out.Add(L"Parameter file size", ByteCount(size - 2));
    CommandLineScanner scanner;
    scanner.m_szCmdLine = ParamFileText(data, size - 2);
    wchar_t name[kTextCapacity];
    wchar_t value[kTextCapacity];
    int count = 0;
    for (int k = 0;; ++k) {
        // Both buffers are cleared on each round, so a switch without a value is shown as "" and
        // not with the value of the switch before it.
        name[0] = value[0] = L'\0';
        // Only -1 ends the loop. Any other result counts as a switch, so the total below equals
        // the number of switch lines printed.
        if (scanner.GetSwitch(k, name, kTextCapacity, value, kTextCapacity) == -1) break;
        ++count;
        out.Add(L"Parameter file switch /" + WideString(name), Quoted(value));
    }
    out.Add(L"Parameter file switches", std::to_wstring(count));
}

// Looks up the start-up registration, a value of the Run key named after the printer, and follows
// its /FU switch to the parameter file.
void AddRunValue(ReportLines& out, const Identity& id)
{
    RegistryKey run(HKEY_CURRENT_USER, startup_registration::kRunKey, 0, KEY_READ);
    // With no buffers given, the query tests only that the value exists, whatever its type or
    // length. The test of IsOpen comes first, so an unopened key is never queried.
    const bool present = run.IsOpen() && RegQueryValueExW(run.Handle(), id.printer.c_str(), nullptr, nullptr, nullptr,
                                                          nullptr) == ERROR_SUCCESS;
    if (!present) {
        out.Add(L"Run value", L"not present (no start-up registration for this printer)");
        return;
    }
    // Read whatever its length, as the program does when it removes the registration.
    const WideString data = run.QueryStringValue(id.printer.c_str(), L"", 0);
    // The whole value is printed before its switch is looked for, so it can be read even when it
    // names no parameter file.
    out.Add(L"Run value", data);
    wchar_t paramFile[kTextCapacity];
    if (!ParamFileOfRunValue(data.c_str(), paramFile, kTextCapacity)) {
        out.Add(L"Parameter file", L"none (the Run value has no /FU switch)");
        return;
    }
    out.Add(L"Parameter file", paramFile);
    AddParamFileSwitches(out, paramFile);
}

// Puts a slot into words. Zero and the placeholder are tested first because neither is a window;
// any other number is taken as a window handle and checked for the given selector, giving for
// example "window 0x000A0B2C (live)".
WideString DescribeSlot(std::uint32_t slot, int selector)
{
    if (slot == 0) return L"empty";
    if (slot == kSlotPlaceholder) return L"placeholder";
    return L"window " + Hex32(slot) + (MapWindowIsLive(slot, selector) ? L" (live)" : L" (gone)");
}

// Opens the printer's instance map, copies its records through ListMapRecords and prints one line
// for each. The view has to stay mapped until the listing is made; after that the records hold
// their own copies.
void AddInstanceMap(ReportLines& out, const Identity& id)
{
    wchar_t mapName[kTextCapacity] = {};
    if (GetMapFileName(id.printer.c_str(), mapName) == 0) {
        out.Add(L"Instance map", L"unknown (no map name)");
        return;
    }
    out.Add(L"Instance map name", mapName);
    // Opened for reading only: creating it here would make a map that no instance owns.
    UniqueKernelHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, mapName));
    if (!mapping) {
        // The error is saved before any text is built, because later calls could change the
        // thread's last error.
        const DWORD error = GetLastError();
        out.Add(L"Instance map", error == ERROR_FILE_NOT_FOUND
                                     ? WideString(L"not present (no instance runs)")
                                     : L"not readable (error " + std::to_wstring(error) + L")");
        return;
    }
    // A length of zero maps everything up to the end of the mapping. The view is declared after
    // the mapping handle and is therefore released before it.
    UniqueMapView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    MEMORY_BASIC_INFORMATION region = {};
    if (!view || VirtualQuery(view.get(), &region, sizeof region) == 0) {
        out.Add(L"Instance map", L"not readable (error " + std::to_wstring(GetLastError()) + L")");
        return;
    }
    // The region size is rounded up to whole pages, so it can exceed the table: with 4,096-byte
    // pages, 527,000 bytes take 129 pages or 528,384 bytes. The smaller figure is used, which also
    // keeps the walk inside a map shorter than the table.
    const std::size_t size =
        region.RegionSize < instance_table::kTableSize ? region.RegionSize : instance_table::kTableSize;
    const MapListing listing = ListMapRecords(static_cast<const std::uint8_t*>(view.get()), size);
    out.Add(L"Instance map", L"present, " + std::to_wstring(listing.records.size()) + L" records before the end");
    // Optional, because index 0 is a valid record and could not also stand for "none".
    std::optional<std::size_t> own;
    for (const MapRecord& record : listing.records) {
        const bool mine = !record.free && MapKeysEqual(record.key.c_str(), id.printer.c_str());
        // The first matching record is kept as this printer's own; further matches are still
        // listed but do not replace it.
        if (mine && !own) own = record.index;
        // Selectors 1 and 2 share one slot, so its window is checked once, with selector 1.
        out.Add(L"Instance map record " + std::to_wstring(record.index),
                (record.free ? WideString(L"free") : Quoted(record.key)) + L", selector 0: " +
                    DescribeSlot(record.slot0, 0) + L", selectors 1-2: " + DescribeSlot(record.slot12, 1) +
                    L", selector 3: " + DescribeSlot(record.slot3, kTraySelector));
    }
    if (!listing.endFound) out.Add(L"Instance map end", L"not found (the table is full or damaged)");
    out.Add(L"Instance map record of this printer", own ? std::to_wstring(*own) : WideString(L"none"));
}

}  // namespace

// Runs all sections even when the printer is not found, since the log, registry and map can still
// hold traces of it. The result tells only whether the printer opened, not whether the other
// sections found anything.
bool GatherSupportReport(const wchar_t* printer, ReportLines& out)
{
    Identity id;
    // A null name is treated as an empty one, so the sections always have a string to work with.
    id.printer = printer != nullptr ? printer : L"";
    // The empty wide literal joins with the version macro and makes the whole text wide, so the
    // macro must expand to a string literal.
    out.Add(L"Program version", L"" QS_PROJECT_VERSION);
    AddPrinter(out, id);
    const bool haveSetupData = AddDriverFiles(out, id);
    AddSetupDataAnswers(out, id, haveSetupData);
    AddComponents(out, id, haveSetupData);
    AddDiagnosticLog(out);
    AddMonitoringRecord(out, id);
    AddRunValue(out, id);
    AddInstanceMap(out, id);
    return id.found;
}
