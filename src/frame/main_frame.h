#pragma once
// The one frame of a tray process: the printer's identity, the hidden window, icon, popup menu,
// instance-map handle and maintenance runner.
#include <windows.h>
#include <shellapi.h>

#include <cstddef>
#include <memory>

#include "base/bounded_text.h"
#include "base/unique_handle.h"
#include "frame/ex_menu_item.h"
#include "setupdata/setup_data_source.h"
#include "utility/uty_call.h"

// Private window messages of the frame window.
inline constexpr UINT WM_TRAY_NOTIFY = WM_USER + 100;  // 1124: mouse on the icon
inline constexpr UINT WM_RELOAD_ICON = WM_USER + 200;  // 1224: a newer process for the same printer

// The frame window's timers: the printer check, the check of the printer's monitoring mask, and the icon
// offered to the shell again while the shell has not taken it (at logon).
inline constexpr UINT_PTR kPrinterTimerId = 2;
inline constexpr UINT_PTR kMaskTimerId = 4;
inline constexpr UINT kMaskTimerPeriod = 3000;
inline constexpr UINT_PTR kIconTimerId = 5;

inline constexpr UINT ID_STATUS_WINDOW = 900;
inline constexpr UINT ID_PREFERENCES = 901;
inline constexpr UINT ID_EXMENU_FIRST = 920;
inline constexpr UINT ID_EXMENU_LAST = 999;

// NOTIFYICONDATAW up to and including szInfoTitle/dwInfoFlags, without the item GUID.
inline constexpr DWORD kNotifyIconDataSize = NOTIFYICONDATAW_V2_SIZE;

// The caption of every message box the program shows.
inline constexpr const wchar_t* kProductCaption = L"KOLBA Lumetra 3";
inline constexpr const wchar_t* kOutOfMemoryText = L"Insufficient memory.";

// The process's exit code when remove mode found no instance of the printer in the map it searched while the
// map of the printer's driver could not be asked (the spooler silent): the instance may still run.
inline constexpr int kExitRemoveUnconfirmed = 1;

enum MessageIndex { MSG_CAPTION = 0, MSG_STATUS_FAILED, MSG_PREFERENCES_FAILED, MSG_OUT_OF_MEMORY, MSG_FILE_NOT_FOUND };

class CMainFrame {
public:
    CMainFrame();
    virtual int DestroyWindow();
    virtual ~CMainFrame() = default;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    BOOL CreateFrameWindow(const wchar_t* className, const wchar_t* title, DWORD style, HINSTANCE instance,
                           void* param);
    BOOL CheckUtyCall();
    // WM_DESTROY: waits for a running maintenance function, then the clean-up (DestroyWindow). The unit the
    // wait took keeps new starts out during the clean-up and is given back after it, also when it fails.
    void OnDestroy();
    // From WM_DESTROY on the frame handles no message: what is sent to the window meanwhile is only answered.
    bool IsClosing() const noexcept { return m_UtyCall.IsClosing(); }

    // Start-up and icon.
    int StartUp();
    // 1 the icon is on and the resource library named; 0 the icon is off; kRecordNotMadeForNow the printer's
    // record could not be made now (driver files held or being written), so nothing is known of the icon.
    int LoadRegSet();
    static constexpr int kRecordNotMadeForNow = -1;
    int LoadResDll(const wchar_t* path);
    // Frees the resource and bitmap libraries (the icons, menu and bitmaps copied out of them stay).
    void ReleaseDriverLibraries() noexcept;
    int SetTrayIcon(UINT index, int add);
    // The prepared icon handed to the shell; FALSE when the shell refuses it (no taskbar yet).
    BOOL AddIconToShell();
    // Lets the shell's "TaskbarCreated" through the window's message filter (a process started elevated).
    void LetTaskbarCreatedThrough();
    // Keeps a refused icon waiting: added at the shell's "TaskbarCreated" or by the retry timer.
    void WaitForShell();
    void OnIconTimer();
    // Starts the timer of the next offer of a pending icon, or none when no offer is due.
    void ScheduleIconOffer(bool notificationArea);
    int OnReloadIcon(WPARAM wParam, LPARAM lParam);
    int DisableIconReg();

    // Timers and the printer-removal watch.
    void OnTimer(UINT_PTR timerId);
    int ChkDelPrn();

    // Launching the status window.
    void OnStatusWindow();
    void OnPreferences();
    int StartORVExe(const wchar_t* programPath, int preferences);
    // application: the program's exact file, or null to take it from the command line.
    BOOL StartExe(wchar_t* commandLine, const wchar_t* application = nullptr);

    // Popup menu, owner drawing and menu commands.
    int OnTrayNotify(WPARAM wParam, LPARAM lParam);
    BOOL AddExMenu(HMENU popup);
    BOOL IsRtlOS(HMENU popup);
    void OnMeasureItem(WPARAM wParam, MEASUREITEMSTRUCT* item);
    // A menu loop measures and draws all its owner-drawn items: what that needs is made once for the loop.
    void OnEnterMenuLoop();
    void OnExitMenuLoop() noexcept;
    void OnDrawItem(WPARAM wParam, DRAWITEMSTRUCT* item);
    void OnUniAux(UINT id);
    void OnTaskbarCreated();

    // The setup data of this printer, which the driver-defined menu asks; and the installation profile's: this
    // printer's when one is named, otherwise the driver's. Made per question from the names held here.
    SetupDataSource PrinterSetupData() const noexcept;
    SetupDataSource ProfileSetupData() const noexcept;
    // Lookups of the driver-defined items (the driver's setup data, the ink-ordering key): menu_lookup.h for
    // this frame's printer and driver.
    BOOL GetDepExeName(wchar_t* name, std::size_t capacity);
    BOOL IsEnableInkOrder();
    BOOL IsInkOrderMenu(UINT id, const wchar_t* upperName);
    // The ink-ordering item: the first id from first to last IsInkOrderMenu answers TRUE for, 0 when none.
    UINT FindInkOrderMenu(UINT first, UINT last, const wchar_t* upperName);
    // The folder is produced only when its buffer and capacity are both given.
    BOOL GetDriverUpdateExeName(wchar_t* name, std::size_t nameCapacity, wchar_t* folder = nullptr,
                                std::size_t folderCapacity = 0);
    BOOL IsDriverUpdateMenu(UINT id, const wchar_t* upperName);
    BOOL IsDriverUpdateMenu(const wchar_t* command, const wchar_t* upperName);
    BOOL IsDriverUpdateItem(UINT id);
    // The extra item's record for a command id; null outside the table.
    ExMenuItem* ExMenuItemById(UINT id);

    // Instance coordination.
    int DuplicationChk();

    // The driver's resource library and the bitmap library, from LoadResDll until the start-up has copied the
    // icons, the menu and the items' bitmaps out of them. Declared before everything loaded from them, so they are
    // freed after it. The bitmap library is a library of its own or, when there is none, the resource library.
    UniqueModule m_hResDll;
    UniqueModule m_hOwnBmpDll;
    HMODULE m_hBmpDll = nullptr;  // not owned: m_hOwnBmpDll or m_hResDll

    std::unique_ptr<ExMenuItem[]> m_ExMenuItems;
    wchar_t m_szPortName[kTextCapacity];
    wchar_t m_szModelID[kTextCapacity];
    wchar_t m_szPrinterName[kTextCapacity];
    wchar_t m_szDriverName[kTextCapacity];
    wchar_t m_szTargetKey[kTextCapacity];
    // Not owned: the window ends with WM_CLOSE's default processing, and its WM_DESTROY runs the clean-up
    // (DestroyWindow) that releases what the window uses.
    HWND m_hWnd = nullptr;
    UniqueMenu m_hMenu;
    UniqueKernelHandle m_hMapFile;
    wchar_t m_szMessages[5][kTextCapacity];
    int m_fRemove = 0;
    int m_fIconInstall = 0;
    int m_fMapNameUnanswered = 0;  // the duplicate check's map name is the default only for want of an answer
    int m_nExitCode = 0;           // the process's, when the start-up ends it
    UniqueIcon m_hIcons[3];
    UINT m_nIconSelected = 0;
    NOTIFYICONDATAW m_nid;
    wchar_t m_szResDllPath[kTextCapacity];
    CUtyCall m_UtyCall;
    int m_fRtlMenu = 0;
    wchar_t m_szDatPath[kTextCapacity];
    UINT_PTR m_nPrinterTimer = 0;
    UINT m_nPrinterCheckPeriod = 0;
    int m_nExMenuItems = 0;
    UINT_PTR m_nMaskTimer = 0;
    int m_fIconPending = 0;  // prepared, but the shell has not taken it yet
    UINT_PTR m_nIconTimer = 0;
    unsigned m_nIconRetries = 0;
    // From a menu loop's start to its end: an information context of the display with the menu font, for
    // measuring, and a memory context for the items' pictures.
    UniqueDc m_hMeasureIc;
    UniqueGdiObject m_hMenuFont;
    UniqueDc m_hMenuFontIc;  // holds m_hMenuFont: declared after it, so it goes first
    UniqueDc m_hPictureDc;
    int m_nMenuCheckWidth = 0;  // the system's metrics for the loop's items; 0 outside a loop
    int m_nMenuItemHeight = 0;
};

extern CMainFrame* g_pMainFrame;

// The message the shell broadcasts when its taskbar was created (anew, e.g. after a restart of the shell); 0
// when it could not be registered.
UINT TaskbarCreatedMessage() noexcept;

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

// Takes the printer's current port from the spooler into the frame. False when the new name does not fit,
// with the frame's port left as it was; a printer that cannot be asked keeps it too.
bool RefreshPortName(CMainFrame& frame);

// Draws the stock shield at the bitmap's place; the query's result code, or -1 when the system has no query.
HRESULT Qv_SHGetStockSmallIconInfo(HDC dc, int left, int top, int width, int height);

int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags);
int IsRtlString(const wchar_t* text);
