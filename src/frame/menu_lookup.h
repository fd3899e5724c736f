#pragma once
// The driver-defined menu's questions to the driver's setup data, for a driver's keys and whichever setup data
// the caller resolved (the frame's printer; bytes in tests). CMainFrame's lookups of the same names are these
// for its own printer and driver.
#include <windows.h>

#include <cstddef>

#include "setupdata/setup_data_source.h"

namespace menu_lookup {

// The file name of the ink-ordering program ("DepExe" under the driver key), upper-cased; TRUE with an empty
// name when the value names no folder, FALSE when it is absent, has 260 characters or more, or does not fit.
BOOL GetDepExeName(const SetupDataSource& setupData, const wchar_t* driver, wchar_t* name, std::size_t capacity);
// Whether item id's command (the registry's menu key first, else the setup data) names the ink-ordering program
// and "MENU", without regard to case.
BOOL IsInkOrderMenu(const SetupDataSource& setupData, const wchar_t* driver, UINT id, const wchar_t* upperName);
// The first item from first to last that IsInkOrderMenu answers TRUE for, 0 when none: the same questions, with the
// registry's menu key opened once for all of them.
UINT FindInkOrderMenu(const SetupDataSource& setupData, const wchar_t* driver, UINT first, UINT last,
                      const wchar_t* upperName);
// The driver-update program ("DriverUpdateName" under the driver key): its file name upper-cased, and its
// drive and folder when a folder buffer is given. A path whose parts had to be cut is refused.
BOOL GetDriverUpdateExeName(const SetupDataSource& setupData, const wchar_t* driver, wchar_t* name,
                            std::size_t nameCapacity, wchar_t* folder, std::size_t folderCapacity);
// Whether item id's command in the setup data names the driver-update program, without regard to case.
BOOL IsDriverUpdateMenu(const SetupDataSource& setupData, const wchar_t* driver, UINT id, const wchar_t* upperName);

}  // namespace menu_lookup
