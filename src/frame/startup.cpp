#include <windows.h>
#include <winspool.h>

#include <cstring>

#include "base/diagnostic_log.h"
#include "base/library_load.h"
#include "base/unique_handle.h"
#include "config/language.h"
#include "config/printer_presence.h"
#include "config/printer_records.h"
#include "config/profile.h"
#include "config/registry_key.h"
#include "frame/main_frame.h"
#include "frame/menu_reading_order.h"
#include "instances/instance_map.h"
#include "setupdata/lookup_fault.h"
#include "setupdata/setup_data_cache.h"

namespace {

constexpr WORD kIconIds[3] = {700, 701, 702};
constexpr WORD kPopupMenuId = 801;
constexpr UINT kNotifyTipChars = 128;

const wchar_t* const kMessages[5] = {
    kProductCaption,
    L"\r\nUnable to open Printer Status window for this printer.",
    L"\r\nUnable to open Monitoring Preferences window for this printer.",
    kOutOfMemoryText,
    L"Could not find specified file.",
};

// Only three images exist; any other selection shows the first.
UINT ClampIconIndex(UINT index)
{
    return index < 3 ? index : 0;
}

}  // namespace

int CMainFrame::StartUp()
{
    WriteLog(L"CMainFrame::StartUp");
    for (int i = 0; i < 5; ++i)
        if (!CopyBounded(m_szMessages[i], kMessages[i])) return -1;

    // Handing over to the printer's running instance and remove mode are this start's whole job; the duplicate
    // check's own lines say which.
    if (DuplicationChk() == 0) return 0;
    if (m_fRemove) {
        ClearMapPrinter(m_hMapFile.get(), m_szPrinterName, m_szPortName, 3, m_hWnd);
        m_hMapFile.reset();
        // Not found in a map that may not be the printer's: an instance in its driver's own map may still run,
        // and the uninstaller must not take the removal as done.
        if (m_fMapNameUnanswered) {
            WriteLogStr(L"Remove ended",
                        L"printer not found in the default map; its driver's own map could not be asked");
            m_nExitCode = kExitRemoveUnconfirmed;
        }
        return 0;
    }
    const int disabled = IsMonitoringDisabled(m_szPrinterName);
    if (disabled == 1) {
        WriteLog(L"Orv is invalid.");
        return -1;
    }
    // The spooler cannot tell now (restarting, not yet running at logon): end without withdrawing anything,
    // so the next start finds everything as it was.
    if (disabled == -1) return 0;

    // Why the model's files cannot be named, from here on: only data that says they do not exist withdraws the
    // icon; data that cannot be read now (the spooler restarting, a file held by a driver update) or that a
    // driver update may still be writing ends this start and keeps everything. The start waited for the setup
    // data to settle before its window existed; nothing here waits.
    SetupDataFaultRecord faults;
    // Says why, when the setup data could not tell.
    const auto setupDataCannotTell = [&faults]() {
        if (faults.PassingError() != ERROR_SUCCESS) {
            WriteLogNum(L"Start ended : setup data not readable", static_cast<int>(faults.PassingError()));
            return true;
        }
        if (!faults.Unsettled()) return false;
        WriteLogStr(L"Start ended", L"setup data not settled");
        return true;
    };
    const int haveDatPath = GetDatPath(m_szDatPath, kTextCapacity, m_szDriverName, m_szModelID, ProfileSetupData());
    WriteLogStr(L"m_szDatPath", m_szDatPath);
    if (!haveDatPath || m_szDatPath[0] == L'\0') {
        if (setupDataCannotTell()) return 0;
        WriteLogStr(L"Start ended", L"no model data file");
        return -1;
    }
    const int regSet = LoadRegSet();
    if (regSet != 1) {
        if (setupDataCannotTell()) return 0;
        if (regSet == kRecordNotMadeForNow) {
            WriteLogStr(L"Start ended", L"driver files not readable");
            return 0;
        }
        WriteLogStr(L"Start ended", L"icon disabled");
        return -1;
    }
    if (m_szResDllPath[0] == L'\0') {
        const DWORD fault = faults.PassingError() == ERROR_SUCCESS ? PassingReadFault(m_szDatPath) : ERROR_SUCCESS;
        if (fault != ERROR_SUCCESS) {
            WriteLogNum(L"Start ended : model data not readable", static_cast<int>(fault));
            return 0;
        }
        if (setupDataCannotTell()) return 0;
    }
    // The driver's libraries go when the start-up ends, however it ends (below, once all is copied out of them).
    struct ReleaseLibraries {
        CMainFrame& frame;
        ~ReleaseLibraries() { frame.ReleaseDriverLibraries(); }
    } const releaseLibraries{*this};
    // A library a driver update holds open does not load for now: that proves nothing missing, and no box waits.
    if (const DWORD fault = PassingReadFault(m_szResDllPath); fault != ERROR_SUCCESS) {
        WriteLogNum(L"Start ended : driver files not readable", static_cast<int>(fault));
        return 0;
    }
    if (!LoadResDll(m_szResDllPath)) {
        WriteLogStr(L"Start ended", L"no resource library");
        return -1;
    }
    // A shell without its taskbar yet (logon) refuses the icon: the process stays and offers it again.
    LetTaskbarCreatedThrough();
    if (!SetTrayIcon(m_nIconSelected, 1) && !m_fIconPending) {
        WriteLogStr(L"Start ended", L"icon not registered");
        return 0;
    }

    m_hMenu.reset(LoadMenuW(m_hResDll.get(), MAKEINTRESOURCEW(kPopupMenuId)));
    HMENU popup = m_hMenu ? GetSubMenu(m_hMenu.get(), 0) : nullptr;
    if (popup == nullptr) {
        WriteLogStr(L"Start ended", L"no popup menu");
        return 0;
    }
    m_fRtlMenu = IsRtlOS(popup) ? 1 : 0;

    wchar_t* caption = m_szPrinterName[0] != L'\0' ? m_szPrinterName : m_szPortName;
    ModifyMenuW(popup, 0, MF_BYPOSITION | MF_STRING, ID_STATUS_WINDOW, caption);
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STATE | MIIM_TYPE;
    if (GetMenuItemInfoW(popup, ID_STATUS_WINDOW, FALSE, &item)) {
        item.fState = MFS_DEFAULT;
        item.dwTypeData = caption;
        item.cch = static_cast<UINT>(BoundedLength(caption, kTextCapacity));
        if (m_fRtlMenu == 1) {
            const UINT rightToLeft = RightToLeftItemType();
            item.fType = rightToLeft;
            SetMenuItemInfoW(popup, ID_STATUS_WINDOW, FALSE, &item);
            MENUITEMINFOW preferences = {};
            preferences.cbSize = sizeof preferences;
            preferences.fMask = MIIM_FTYPE;
            if (GetMenuItemInfoW(popup, ID_PREFERENCES, FALSE, &preferences)) {
                preferences.fType |= rightToLeft;
                SetMenuItemInfoW(popup, ID_PREFERENCES, FALSE, &preferences);
            }
        } else {
            item.fType = MFT_STRING;
            SetMenuItemInfoW(popup, ID_STATUS_WINDOW, FALSE, &item);
        }
    }
    AddExMenu(popup);

    // The icons, the menu and the items' bitmaps were copied out: the driver's libraries go now.
    ReleaseDriverLibraries();

    if (m_szDatPath[0] != L'\0')
        m_nPrinterCheckPeriod = GetPrivateProfileIntW(m_szModelID, L"TrayIconEndTime", 0, m_szDatPath);
    if (m_nPrinterCheckPeriod != 0) m_nPrinterTimer = SetTimer(m_hWnd, kPrinterTimerId, m_nPrinterCheckPeriod, nullptr);
    m_nMaskTimer = SetTimer(m_hWnd, kMaskTimerId, kMaskTimerPeriod, nullptr);
    return 1;
}

int CMainFrame::LoadRegSet()
{
    WriteLog(L"CMainFrame::LoadRegSet");
    wchar_t recordPath[kTextCapacity] = {};
    int byPort = 0;
    // A record that could not be completed for now was removed again: nothing here may read as switched off.
    if (FindOrCreatePrinterRecord(m_szPrinterName, m_szPortName, m_szModelID, byPort, recordPath, kTextCapacity) ==
        kRecordNotCompletedForNow)
        return kRecordNotMadeForNow;
    if (recordPath[0] != L'\0' && !CopyBounded(m_szTargetKey, recordPath)) return 0;

    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, m_szTargetKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
        DWORD selected = m_nIconSelected;
        if (ReadDword(key.get(), kRecordTrayIconSelected, &selected)) m_nIconSelected = selected;
        DWORD enabled = 0;
        (void)ReadDword(key.get(), kRecordTrayIconEnable, &enabled);  // not there: stays 0, the icon is off
        key.reset();
        if (enabled == 0) return 0;
    } else if (m_szDatPath[0] != L'\0') {
        m_nIconSelected = GetPrivateProfileIntW(m_szModelID, kRecordTrayIconSelected, 0, m_szDatPath);
        if (GetPrivateProfileIntW(m_szModelID, kRecordTrayIconEnable, 0, m_szDatPath) == 0) return 0;
    }
    GetResDllPath(m_szResDllPath, kTextCapacity, m_szDriverName, m_szModelID, ProfileSetupData());
    return 1;
}

int CMainFrame::LoadResDll(const wchar_t* path)
{
    WriteLog(L"CMainFrame::LoadResDll");
    // Loaded by full path only; the current folder is not part of the search order.
    m_hResDll = path != nullptr && path[0] != L'\0' ? LoadDriverLibrary(path) : UniqueModule();
    if (!m_hResDll) {
        ShowMessageBox(m_hWnd, m_szMessages[MSG_FILE_NOT_FOUND], m_szMessages[MSG_CAPTION], 0);
        return 0;
    }
    SetResourceModule(m_hResDll.get());
    wchar_t bmpPath[kTextCapacity] = {};
    if (GetBmpDllPath(bmpPath, kTextCapacity, m_szDriverName, m_szModelID, ProfileSetupData()) && bmpPath[0] != L'\0')
        m_hOwnBmpDll = LoadDriverLibrary(bmpPath);
    m_hBmpDll = m_hOwnBmpDll ? m_hOwnBmpDll.get() : m_hResDll.get();
    return 1;
}

void CMainFrame::ReleaseDriverLibraries() noexcept
{
    m_hResDll.reset();
    SetResourceModule(nullptr);
    m_hBmpDll = nullptr;
    m_hOwnBmpDll.reset();
}

int CMainFrame::SetTrayIcon(UINT index, int add)
{
    const wchar_t* tip = m_szPrinterName[0] != L'\0' ? m_szPrinterName : m_szPortName;
    if (!CopyBounded(m_nid.szTip, kNotifyTipChars, tip)) return 0;
    index = ClampIconIndex(index);
    if (!add) {
        m_nid.hIcon = m_hIcons[index].get();
        // An icon the shell has not taken yet shows this image once it does.
        if (m_nid.hWnd != nullptr) Shell_NotifyIconW(NIM_MODIFY, &m_nid);
        return 1;
    }
    m_nid.cbSize = kNotifyIconDataSize;
    m_nid.hWnd = m_hWnd;
    m_nid.uID = 0;
    m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_nid.uCallbackMessage = WM_TRAY_NOTIFY;
    // The notification area shows small icons: 16 x 16 at 96 DPI, larger on a high-DPI screen. Loading the
    // image at that size picks the library's best match instead of scaling a 16-pixel picture up.
    const int iconWidth = GetSystemMetrics(SM_CXSMICON);
    const int iconHeight = GetSystemMetrics(SM_CYSMICON);
    for (int i = 0; i < 3; ++i)
        m_hIcons[i].reset(static_cast<HICON>(LoadImageW(m_hBmpDll, MAKEINTRESOURCEW(kIconIds[i]), IMAGE_ICON,
                                                        iconWidth > 0 ? iconWidth : 16,
                                                        iconHeight > 0 ? iconHeight : 16, LR_DEFAULTCOLOR)));
    m_nid.hIcon = m_hIcons[index].get();
    if (AddIconToShell()) return 1;
    WaitForShell();
    return 0;
}

int CMainFrame::OnReloadIcon(WPARAM, LPARAM)
{
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, m_szTargetKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return 0;
    DWORD selected = 0;
    const bool read = ReadDword(key.get(), kRecordTrayIconSelected, &selected);
    key.reset();
    if (read) {
        m_nIconSelected = selected;
        SetTrayIcon(m_nIconSelected, 0);
    }
    UpdateWindow(m_hWnd);
    return 1;
}

int CMainFrame::DisableIconReg()
{
    WriteLog(L"CMainFrame::DisableIconReg");
    wchar_t recordPath[kTextCapacity] = {};
    const bool byPort = m_szPrinterName[0] == L'\0';
    if (FindPrinterRecord(byPort ? m_szPortName : m_szPrinterName, byPort ? 1 : 0, recordPath, kTextCapacity) != 0)
        return 0;
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, recordPath, 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) return 0;
    const DWORD zero = 0;
    return RegSetValueExW(key.get(), kRecordTrayIconEnable, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero),
                          sizeof zero) == ERROR_SUCCESS
               ? 1
               : 0;
}
