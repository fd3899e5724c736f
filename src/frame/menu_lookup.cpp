// Lookups of the driver-defined menu: the ink-ordering program and item, the driver-update program and item.
#include "frame/menu_lookup.h"

#include "base/diagnostic_log.h"
#include "base/windows_version.h"
#include "config/driver_menu_keys.h"
#include "config/profile.h"
#include "config/registry_key.h"
#include "frame/main_frame.h"
#include "frame/menu_text.h"

namespace {

// Copies a value into a 260-character buffer and upper-cases it; false when it does not fit.
bool UpperCopy(wchar_t (&out)[kTextCapacity], const WideString& value)
{
    // When the copy fails, out is not for use. Both callers then treat the item as one that does
    // not match.
    if (!CopyBounded(out, value.c_str())) return false;
    UpperAsciiInPlace(out);
    return true;
}

// Where an item's command is: the menu key path and the item's value name.
struct MenuItemKey {
    wchar_t keyPath[kTextCapacity];
    wchar_t valueName[kTextCapacity];
    // To be checked before either buffer is read: neither has an initial value, and when the key
    // path cannot be formed the value name is not even tried.
    bool ok;
    MenuItemKey(const wchar_t* driver, UINT id) noexcept
        : ok(FormatMenuKeyPath(keyPath, kTextCapacity, driver) && FormatMenuValueName(valueName, kTextCapacity, id))
    {
    }
};

// Opens a driver key below HKEY_LOCAL_MACHINE for reading: in the program's view, else, for a 32-bit program on a
// 64-bit system, in the system's own view, where a 64-bit driver package's installer wrote it. False when it opens
// in neither.
bool OpenMachineKey(const wchar_t* keyPath, RegistryKey& key)
{
    // The first pass adds no view flag and so reads the program's own view; the second adds the
    // system's.
    for (const REGSAM view : {REGSAM{0}, NativeRegistryView()}) {
        if (key.Open(HKEY_LOCAL_MACHINE, keyPath, KEY_READ | view)) return true;
        // A native view of 0 means there is no second view to try: another pass would repeat the
        // same open with the same flags.
        if (NativeRegistryView() == 0) break;
    }
    return false;
}

}  // namespace

namespace menu_lookup {

// Gives the upper-cased file name of the driver's DepExe value, the form FindInkOrderMenu expects:
// "C:\Tools\order.exe" becomes "ORDER.EXE". TRUE does not promise a name: a value without a
// backslash succeeds and leaves the text empty, which FindInkOrderMenu takes as nothing to look
// for.
BOOL GetDepExeName(const SetupDataSource& setupData, const wchar_t* driver, wchar_t* name, std::size_t capacity)
{
    WriteLog(L"CMainFrame::GetDepExeName");
    if (name == nullptr || capacity == 0) return FALSE;
    name[0] = L'\0';
    wchar_t keyPath[kTextCapacity];
    if (!FormatDriverKeyPath(keyPath, kTextCapacity, driver)) return FALSE;
    const WideString value = setupData.Value(keyPath, L"DepExe");
    WriteLogStr(L"CMainFrame::GetDepExeName : csValue", value.c_str());
    // The limit applies to the whole path, whatever room the caller gave, so an overlong path is
    // refused even if its file name is short.
    if (value.empty() || value.size() >= kTextCapacity) return FALSE;
    const wchar_t* file = AfterLastBackslash(value.c_str());
    if (file == nullptr) return TRUE;  // no folder, no file name to recognise
    if (!CopyBounded(name, capacity, file)) return FALSE;
    UpperAsciiInPlace(name);
    return TRUE;
}

BOOL IsInkOrderMenu(const SetupDataSource& setupData, const wchar_t* driver, UINT id, const wchar_t* upperName)
{
    // A search over the one-item range id to id. Without the test for 0, item 0 would count as
    // found whenever the search fails, since 0 == 0.
    return id != 0 && FindInkOrderMenu(setupData, driver, id, id, upperName) == id ? TRUE : FALSE;  // 0: none found
}

// Returns the lowest id from first to last whose command holds both upperName and "MENU", or 0.
// Commands are upper-cased before the comparison, so upperName must already be in upper case. With
// "ORDER.EXE", the command "C:\Tools\order.exe /menu" matches and "C:\Tools\order.exe /help" does
// not.
UINT FindInkOrderMenu(const SetupDataSource& setupData, const wchar_t* driver, UINT first, UINT last,
                      const wchar_t* upperName)
{
    // The registry's menu key, opened once for the whole search: a start asks for up to 79 items.
    wchar_t keyPath[kTextCapacity];
    const bool search =
        upperName != nullptr && upperName[0] != L'\0' && FormatMenuKeyPath(keyPath, kTextCapacity, driver);
    RegistryKey menuKey;
    // A failed open is no error here: the loop asks IsOpen and reads through setupData instead.
    // The choice holds for the whole search, so once the key is open no single item falls back to
    // setupData.
    if (search) (void)OpenMachineKey(keyPath, menuKey);
    // The test against first ends the loop if last is the largest UINT: ++id then wraps to 0,
    // which is still <= last but below any first above 0.
    for (UINT id = first; id >= first && id <= last; ++id) {
        WriteLog(L"CMainFrame::IsInkOrderMenu");
        wchar_t valueName[kTextCapacity];
        // With nothing to search for, the loop still runs and writes its log line for each id,
        // then returns 0.
        if (!search || !FormatMenuValueName(valueName, kTextCapacity, id)) continue;
        WideString value;
        if (menuKey.IsOpen()) {
            value = menuKey.QueryStringValue(valueName, L"", kTextCapacity);
        } else {
            value = setupData.Value(keyPath, valueName);
            WriteLogStr(L"CMainFrame::IsInkOrderMenu : csValue", value.c_str());
        }
        wchar_t upper[kTextCapacity];
        // A command that does not fit drops only this item; later ids are still examined.
        if (!UpperCopy(upper, value)) continue;
        if (ContainsText(upper, upperName) && ContainsText(upper, L"MENU")) return id;
    }
    return 0;
}

// Splits the driver's DriverUpdateName path into an upper-cased file name, used to recognise the
// menu item, and the drive with its folder, which OnUniAux passes on for the "%s" of the item's
// command. The folder is optional: a null pointer or a capacity of 0 asks for the name alone.
BOOL GetDriverUpdateExeName(const SetupDataSource& setupData, const wchar_t* driver, wchar_t* name,
                            std::size_t nameCapacity, wchar_t* folder, std::size_t folderCapacity)
{
    WriteLog(L"CMainFrame::GetDriverUpdateExeName");
    if (name == nullptr || nameCapacity == 0) return FALSE;
    const bool wantFolder = folder != nullptr && folderCapacity != 0;
    name[0] = L'\0';
    if (wantFolder) folder[0] = L'\0';
    wchar_t keyPath[kTextCapacity];
    if (!FormatDriverKeyPath(keyPath, kTextCapacity, driver)) return FALSE;
    const WideString value = setupData.Value(keyPath, L"DriverUpdateName");
    WriteLogStr(L"CMainFrame::GetDriverUpdateExeName : csValue", value.c_str());
    if (value.empty()) return FALSE;

    const PathParts parts = SplitPath(value.c_str());
    if (parts.cut) {  // a cut folder or name would start some other program
        WriteLog(L"CMainFrame::GetDriverUpdateExeName : path too long, refused");
        return FALSE;
    }
    wchar_t path[kTextCapacity];
    (void)JoinBounded(path, parts.drive, parts.folder);  // 2 + 255 characters always fit
    WriteLogStr(L"CMainFrame::GetDriverUpdateExeName : Path", path);
    // Name and folder succeed together: if the folder does not fit, the name already written is
    // emptied again, so a caller never sees a name from a failed call.
    if (!JoinBounded(name, nameCapacity, parts.name, parts.extension) ||
        (wantFolder && !CopyBounded(folder, folderCapacity, path))) {
        name[0] = L'\0';
        return FALSE;
    }
    UpperAsciiInPlace(name);
    return TRUE;
}

BOOL IsDriverUpdateMenu(const SetupDataSource& setupData, const wchar_t* driver, UINT id, const wchar_t* upperName)
{
    WriteLog(L"CMainFrame::IsDriverUpdateMenu");
    // GetDriverUpdateExeName leaves the name empty when it fails, so an empty name means no update
    // program is known and no item can match.
    if (upperName == nullptr || upperName[0] == L'\0') return FALSE;
    const MenuItemKey item(driver, id);
    if (!item.ok) return FALSE;
    const WideString value = setupData.Value(item.keyPath, item.valueName);
    WriteLogStr(L"CMainFrame::IsDriverUpdateMenu : csValue", value.c_str());
    wchar_t upper[kTextCapacity];
    if (value.empty() || !UpperCopy(upper, value)) return FALSE;
    return ContainsText(upper, upperName) ? TRUE : FALSE;
}

}  // namespace menu_lookup

// The source is made on each call from the printer name held at that moment, so a source obtained
// earlier should not be kept across a change of printer.
SetupDataSource CMainFrame::PrinterSetupData() const noexcept
{
    return SetupDataSource::OfPrinter(m_szPrinterName);
}

SetupDataSource CMainFrame::ProfileSetupData() const noexcept
{
    return SetupDataSource::OfPrinterOrDriver(m_szPrinterName, m_szDriverName);
}

// This and the lookup members below only supply the frame's current printer and driver; the work
// is in menu_lookup, whose functions take all they need as arguments and can run without a frame.
BOOL CMainFrame::GetDepExeName(wchar_t* name, std::size_t capacity)
{
    return menu_lookup::GetDepExeName(PrinterSetupData(), m_szDriverName, name, capacity);
}

// The presence of the key alone decides; no value in it is read. For a driver "Model X" the last
// part of the path is "Model X IO_URL". A driver name too long for the path gives FALSE.
BOOL CMainFrame::IsEnableInkOrder()
{
    WriteLog(L"CMainFrame::IsEnableInkOrder");
    wchar_t keyPath[kTextCapacity];
    if (!FormatBounded(keyPath, kTextCapacity, L"Software\\KOLBA\\%ls IO_URL", m_szDriverName)) return FALSE;
    if (RegistryKey key; OpenMachineKey(keyPath, key)) return TRUE;
    // Reached only when the key opened in neither view above.
    const RedirectableRegistryKey redirected(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ);
    return redirected.IsOpen() ? TRUE : FALSE;
}

BOOL CMainFrame::IsInkOrderMenu(UINT id, const wchar_t* upperName)
{
    return menu_lookup::IsInkOrderMenu(PrinterSetupData(), m_szDriverName, id, upperName);
}

UINT CMainFrame::FindInkOrderMenu(UINT first, UINT last, const wchar_t* upperName)
{
    return menu_lookup::FindInkOrderMenu(PrinterSetupData(), m_szDriverName, first, last, upperName);
}

BOOL CMainFrame::GetDriverUpdateExeName(wchar_t* name, std::size_t nameCapacity, wchar_t* folder,
                                        std::size_t folderCapacity)
{
    return menu_lookup::GetDriverUpdateExeName(PrinterSetupData(), m_szDriverName, name, nameCapacity, folder,
                                               folderCapacity);
}

BOOL CMainFrame::IsDriverUpdateMenu(UINT id, const wchar_t* upperName)
{
    return menu_lookup::IsDriverUpdateMenu(PrinterSetupData(), m_szDriverName, id, upperName);
}

// For a caller that has already read the item's command, as OnUniAux has: the text is tested
// directly, with no second lookup by id.
BOOL CMainFrame::IsDriverUpdateMenu(const wchar_t* command, const wchar_t* upperName)
{
    WriteLog(L"CMainFrame::IsDriverUpdateMenu");
    if (command == nullptr || command[0] == L'\0' || upperName == nullptr || upperName[0] == L'\0') return FALSE;
    return ContainsText(command, upperName) ? TRUE : FALSE;
}
