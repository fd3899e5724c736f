#include "base/diagnostic_log.h"
#include "base/unique_handle.h"
#include "frame/main_frame.h"
#include "instances/instance_map.h"

#include <utility>

int CMainFrame::DuplicationChk()
{
    WriteLog(L"CMainFrame::DuplicationChk : start");
    m_hMapFile.reset();
    UniqueKernelHandle mapping;
    HWND other = nullptr;
    int result = 0;
    // The map's name takes a query of the driver's setup data: asked before the lock, so that a burst of
    // starts waits only for the table itself.
    wchar_t mapName[kTextCapacity];
    MapNameOrigin origin = MapNameOrigin::Answered;
    if (GetMapFileName(instance_table::ChooseKey(m_szPrinterName, m_szPortName), mapName, &origin) == 0)
        mapName[0] = L'\0';
    // A copy known by its port alone has no driver to name a map of its own: the default map is its answer.
    m_fMapNameUnanswered = origin == MapNameOrigin::Unanswered && m_szPrinterName[0] != L'\0' ? 1 : 0;
    {
        // Held from the check until the real window is stored, so that two processes started together for
        // one printer cannot both take its slot while it holds only the placeholder.
        InstanceMapLock lock;
        WriteLog(L"enter : MultiExecuteCheck");
        result = MultiExecuteCheckIn(mapName, m_szPrinterName, m_szPortName, kTraySelector, kSlotPlaceholder, &other,
                                     mapping.put());
        WriteLog(L"exit : MultiExecuteCheck");
        WriteLogNum(L"result", result);
        if (result == 0) {
            m_hMapFile = std::move(mapping);
            WriteLog(L"enter : SethWindow");
            // Through the mapping the check used: the record it found or claimed is there, under the same lock.
            WriteLogNum(L"exit : SethWindow", m_hMapFile ? SethWindowSub(m_szPrinterName, m_szPortName, m_hWnd,
                                                                         kTraySelector, mapName, m_hMapFile.get())
                                                         : -1);
            WriteLog(L"CMainFrame::DuplicationChk : end");
            return 1;
        }
    }
    if (result == 1) {
        if (other != nullptr) {
            if (m_fRemove) {
                WriteLog(L"Post WM_CLOSE");
                PostMessageW(other, WM_CLOSE, 0, 0);
            } else {
                PostMessageW(other, WM_RELOAD_ICON, 0, 0);
            }
        }
    } else {
        ShowMessageBox(nullptr, kOutOfMemoryText, kProductCaption, MB_OK);
    }
    mapping.reset();
    WriteLog(L"CMainFrame::DuplicationChk : end2");
    return 0;
}
