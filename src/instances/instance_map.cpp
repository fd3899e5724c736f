#include "instances/instance_map.h"

#include "base/bounded_text.h"
#include "base/diagnostic_log.h"
#include "config/printer_presence.h"
#include "config/profile.h"
#include "setupdata/driver_file_locator.h"
#include "setupdata/setup_data_cache.h"
#include "setupdata/setup_data_view.h"

using instance_table::CheckOutcome;

namespace {

constexpr const wchar_t* kDefaultMapName = L"OrvV5MapFile_Ink";
constexpr DWORD kLockWaitMs = 30000;

const instance_table::TableRules kRules = {MapKeysEqual, MapWindowIsLive};

// Views of a mapping from offset 0; each replaces the last, so at most one is mapped at a time and none
// outlives the operation.
class MappingView final : public instance_table::TableView {
public:
    explicit MappingView(HANDLE mapping) : m_mapping(mapping) {}
    // A walk reaches one record further at each step. One view of the whole table serves every step, so a
    // start near the end of a full table maps once instead of once per record; a map that a peer made
    // smaller than the table is still reached step by step, as far as it goes.
    std::uint8_t* Reach(std::size_t bytes) override
    {
        if (m_view && bytes <= m_reached) return static_cast<std::uint8_t*>(m_view.get());
        m_view.reset();
        m_reached = 0;
        if (m_mapping == nullptr) return nullptr;
        if (!m_wholeFailed && bytes <= instance_table::kTableSize) {
            m_view.reset(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, instance_table::kTableSize));
            if (m_view) {
                m_reached = instance_table::kTableSize;
                return static_cast<std::uint8_t*>(m_view.get());
            }
            m_wholeFailed = true;
        }
        m_view.reset(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, bytes));
        if (m_view) m_reached = bytes;
        return static_cast<std::uint8_t*>(m_view.get());
    }

private:
    HANDLE m_mapping;
    UniqueMapView m_view;
    std::size_t m_reached = 0;  // bytes the current view covers
    bool m_wholeFailed = false;
};

struct CheckExit {
    int result;
    const wchar_t* logLine;  // none on failure
};

CheckExit ExitOf(CheckOutcome outcome)
{
    switch (outcome) {
        case CheckOutcome::StoredInEmptySlot:
            return {0, L"exit : CheckMapPrinter(0)[1]"};
        case CheckOutcome::StoredOverStale:
            return {0, L"exit : CheckMapPrinter(0)[2]"};
        case CheckOutcome::Claimed:
            return {0, L"exit : CheckMapPrinter(0)[3]"};
        case CheckOutcome::HeldByLiveWindow:
        case CheckOutcome::FoundWithoutSlot:
            return {1, L"exit : CheckMapPrinter(1)"};
        case CheckOutcome::Failed:
            break;
    }
    return {2, nullptr};
}

// The driver's own map name (GetDriverMapFileName). *answered is false when none came because the spooler or the
// driver's setup data could not be asked now or was being written, rather than because they said there is none.
int DriverMapFileName(const wchar_t* printer, wchar_t* mapName, int capacity, bool* answered)
{
    *answered = true;
    if (printer == nullptr || printer[0] == L'\0' || mapName == nullptr || capacity <= 0) return 0;
    wchar_t driver[kTextCapacity];
    wchar_t keyPath[kTextCapacity];
    // A start reads its printer's driver record first of all: its driver's name is the spooler's answer of this
    // operation, and asking again would open the printer once more for the same name.
    const bool kept = KeptPrinterDriverName(printer, driver, kTextCapacity);
    if (!kept && !GetPrinterDriverName(printer, driver, kTextCapacity)) {
        // Only the spooler's word that there is no such printer makes the default its answer.
        UniquePrinter handle;
        *answered = OpenPrinterChecked(printer, handle) == PrinterPresence::Gone;
        return 0;
    }
    SetupDataFaultRecord faults;
    WideString value;
    for (int pass = 0; pass < 2; ++pass) {
        if (!JoinBounded(keyPath, kDriverKeyPrefix, driver)) return 0;
        value = SetupDataView::GetValueByPrinter(printer, keyPath, L"MapFileName");
        // Finding the printer's setup data may have read its driver record anew (a start in remove mode asks
        // nothing of the data before this): the name must be that read's, the driver whose data was found.
        wchar_t located[kTextCapacity];
        if (!kept || !KeptPrinterDriverName(printer, located, kTextCapacity) || lstrcmpW(located, driver) == 0) break;
        // Moved to another driver again while it was asked: nothing the data said belongs to one driver.
        if (pass == 1) {
            *answered = false;
            return 0;
        }
        (void)CopyBounded(driver, located);  // the same capacity
        // The second question asks the same file again: only its own faults count.
        faults.Clear();
    }
    if (value.empty()) {
        // Data being written by a driver update proves no more than data that cannot be read. (A name cut inside
        // its quotes reads as none, so a name that came is whole.)
        *answered = faults.PassingError() == ERROR_SUCCESS && !faults.Unsettled();
        return 0;
    }
    return CopyBounded(mapName, static_cast<std::size_t>(capacity), value.c_str()) ? 1 : 0;
}

}  // namespace

std::uint32_t WindowToSlot(HWND window)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

HWND SlotToWindow(std::uint32_t slot)
{
    // Window handles widen with their sign, as the system does between 32-bit and 64-bit processes.
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(slot)));
}

bool MapKeysEqual(const wchar_t* a, const wchar_t* b)
{
    return a != nullptr && b != nullptr && lstrcmpiW(a, b) == 0;
}

bool MapWindowIsLive(std::uint32_t slot, int selector)
{
    const HWND window = SlotToWindow(slot);
    if (!IsWindow(window)) return false;
    if (selector != kTraySelector) return true;
    wchar_t className[32] = {};
    return GetClassNameW(window, className, 32) > 0 && lstrcmpW(className, kTrayWindowClass) == 0;
}

InstanceMapLock::InstanceMapLock() : m_lock(kInstanceMapLockName, kLockWaitMs)
{
    if (!m_lock.Owned()) WriteLog(L"Instance map lock not acquired");
}

int GetDriverMapFileName(const wchar_t* printer, wchar_t* mapName, int capacity)
{
    bool answered = true;
    return DriverMapFileName(printer, mapName, capacity, &answered);
}

int GetMapFileName(const wchar_t* key, wchar_t* mapName)
{
    MapNameOrigin origin = MapNameOrigin::Answered;
    return GetMapFileName(key, mapName, &origin);
}

int GetMapFileName(const wchar_t* key, wchar_t* mapName, MapNameOrigin* origin)
{
    if (mapName == nullptr || origin == nullptr) return 0;
    bool answered = true;
    if (!DriverMapFileName(key, mapName, static_cast<int>(kTextCapacity), &answered) &&
        !CopyBounded(mapName, kTextCapacity, kDefaultMapName))
        return 0;
    *origin = answered ? MapNameOrigin::Answered : MapNameOrigin::Unanswered;
    return static_cast<int>(BoundedLength(mapName, kTextCapacity));
}

HANDLE CreateMapFile(const wchar_t* mapName)
{
    UniqueKernelHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                  static_cast<DWORD>(instance_table::kTableSize), mapName));
    if (!mapping) return nullptr;
    if (GetLastError() == ERROR_ALREADY_EXISTS) return mapping.release();
    // A new table without its end marker would read as 500 free records: not a table to hand out.
    MappingView view(mapping.get());
    if (!instance_table::InitTable(view)) return nullptr;
    return mapping.release();
}

int CheckMapPrinter(HANDLE mapFile, const wchar_t* key, int selector, DWORD value, HWND* otherWindow)
{
    WriteLog(L"enter : CheckMapPrinter");
    if (otherWindow != nullptr) *otherWindow = nullptr;
    MappingView view(mapFile);
    const instance_table::CheckResult result = instance_table::FindOrClaim(view, key, selector, value, kRules);
    if (result.outcome == CheckOutcome::HeldByLiveWindow && otherWindow != nullptr)
        *otherWindow = SlotToWindow(result.otherWindow);
    const CheckExit done = ExitOf(result.outcome);
    if (done.logLine != nullptr) WriteLog(done.logLine);
    return done.result;
}

int MultiExecuteCheck(const wchar_t* printer, const wchar_t* port, int selector, DWORD value, HWND* otherWindow,
                      HANDLE* mapFile)
{
    wchar_t mapName[kTextCapacity];
    if (GetMapFileName(instance_table::ChooseKey(printer, port), mapName) == 0) mapName[0] = L'\0';
    return MultiExecuteCheckIn(mapName, printer, port, selector, value, otherWindow, mapFile);
}

int MultiExecuteCheckIn(const wchar_t* mapName, const wchar_t* printer, const wchar_t* port, int selector, DWORD value,
                        HWND* otherWindow, HANDLE* mapFile)
{
    WriteLog(L"enter : MultiExecuteCheck");
    if (otherWindow == nullptr || mapFile == nullptr) return 2;
    *otherWindow = nullptr;
    *mapFile = nullptr;
    if (mapName == nullptr || mapName[0] == L'\0') return 2;
    const wchar_t* key = instance_table::ChooseKey(printer, port);
    UniqueKernelHandle mapping(CreateMapFile(mapName));
    // Without a map no other instance can be found: this one goes on alone.
    const int result = mapping ? CheckMapPrinter(mapping.get(), key, selector, value, otherWindow) : 0;
    *mapFile = mapping.release();
    WriteLog(L"exit  : MultiExecuteCheck");
    return result;
}

int SethWindow(const wchar_t* printer, const wchar_t* port, HWND window, int selector)
{
    wchar_t mapName[kTextCapacity];
    if (GetMapFileName(instance_table::ChooseKey(printer, port), mapName) == 0) return -1;
    return SethWindowSub(printer, port, window, selector, mapName);
}

int SethWindowSub(const wchar_t* printer, const wchar_t* port, HWND window, int selector, const wchar_t* mapName,
                  HANDLE mapFile)
{
    WriteLog(L"enter : SethWindowSub");
    WriteLogStr(L"MapName", mapName);
    WriteLogStr(L"PrnName", printer);
    WriteLogStr(L"PortName", port);
    WriteLogNum(L"hWnd", static_cast<int>(WindowToSlot(window)));
    WriteLogNum(L"AppSel", selector);
    UniqueKernelHandle opened;
    if (mapFile == nullptr) opened.reset(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, mapName));
    const HANDLE mapping = mapFile != nullptr ? mapFile : opened.get();
    if (mapping == nullptr) return -1;
    MappingView view(mapping);
    const int result = instance_table::StoreWindow(view, instance_table::ChooseKey(printer, port), selector,
                                                   WindowToSlot(window), kRules);
    if (result == 1) WriteLog(L"exit : SethWindowSub");
    return result;
}

void ClearMapPrinter(HANDLE mapFile, const wchar_t* printer, const wchar_t* port, int selector, HWND owner)
{
    if (mapFile == nullptr) return;
    InstanceMapLock lock;
    MappingView view(mapFile);
    instance_table::Release(view, instance_table::ChooseKey(printer, port), selector, WindowToSlot(owner), kRules);
}
