#pragma once
// Per-user records of the monitored printers: one registry key below HKEY_CURRENT_USER per printer, found by
// the "Name" value it holds. Plain registry calls throughout; these keys are never redirected.
#include <windows.h>

#include <cstddef>

#include "base/bounded_text.h"

// Targets for records found by printer name and for records of printers known only by their port.
inline constexpr const wchar_t* kRecordsByPrinterKey = L"Software\\KOLBA\\ORVA\\ORVData\\QVLTarget";
inline constexpr const wchar_t* kRecordsByPortKey = L"Software\\KOLBA\\ORVA\\ORVData\\QVNTarget";

// Values of a record. The tray program reads the two "TrayIcon" values under the same names from the model
// data file when the record cannot be had.
inline constexpr const wchar_t* kRecordSetting = L"Setting";
inline constexpr const wchar_t* kRecordTrayIconEnable = L"TrayIconEnable";
inline constexpr const wchar_t* kRecordTrayIconSelected = L"TrayIconSelected";

// The record whose "Name" equals name (any letter case) under the port or printer target; path receives its
// key path below HKEY_CURRENT_USER. 0 found; 1 not found or the path does not fit; 4 the target does not open.
int FindPrinterRecord(const wchar_t* name, int byPort, wchar_t* path, std::size_t capacity);

// A new record with the lowest free number, "Name" = name, "Setting" 0, "Timer" 10. 0 created and confirmed;
// 1 not confirmed or every number taken; 2 "Name" not written; 3 record key not created; 4 target not created;
// 5 path too small (the record stays); 6 record key path longer than 260 characters.
int CreatePrinterRecord(const wchar_t* name, int byPort, wchar_t* path, std::size_t capacity);

// Deletes the key path below HKEY_CURRENT_USER with all its subkeys. 0 when the deletion was attempted; -1 when
// the key does not open or a subkey could not be deleted. An empty path is refused: it would name the hive root.
int DeleteRegTree(const wchar_t* path);

// Marks the record as being removed ("Setting" 255) and deletes it. -1 when it does not open, else 0.
int RemovePrinterRecord(const wchar_t* path);

// Removes printer records without a name or whose printer is gone or has lost its driver or print processor,
// then port records without a name. -1 when a target key does not open, else 0.
int PurgePrinterRecords();

// Purges, creates a record (by port name when byPort) and lets the model's printer library add its defaults.
// 1 the record was not created; 4 the printer library is not found at a full path or does not load; 5 it
// lacks PrSetRegDefaultValue; kRecordNotCompletedForNow the driver's files could not tell now (the setup data
// being written by a driver update, or it, the model data file or the library held open by one): the record
// was removed again and path is empty; otherwise that export's result (0 success).
inline constexpr int kRecordNotCompletedForNow = 7;
int CreatePrinterRecordWithDefaults(const wchar_t* printer, const wchar_t* port, const wchar_t* model, int byPort,
                                    wchar_t* path, std::size_t capacity);

// The printer's record, created when missing. byPort receives whether the record goes by port name (no printer
// name, a port name); created, when given, whether a record was created and completed. 0 found; otherwise the
// result of CreatePrinterRecordWithDefaults, with path already set when the record itself was created.
int FindOrCreatePrinterRecord(const wchar_t* printer, const wchar_t* port, const wchar_t* model, int& byPort,
                              wchar_t* path, std::size_t capacity, int* created = nullptr);

// A walk over the records without the records' lock: the record it found for a name (empty: none), and the
// target key's subkeys as they stood before it began. A record that went meanwhile shifts the walk past the
// next one, so the walk is trusted only while the subkeys are as they were.
struct RecordWalk {
    wchar_t candidate[kTextCapacity] = {};
    bool targetRead = false;
    DWORD subKeys = 0;
    FILETIME lastChange = {};
};
RecordWalk WalkPrinterRecords(const wchar_t* name, int byPort);

// FindOrCreatePrinterRecord after such a walk. Under the lock the candidate is taken only when the target's
// subkeys are as they stood before the walk and the candidate still holds the printer's name; otherwise the
// records are searched again and the record is created when missing. byPort as FindOrCreatePrinterRecord gives
// it; results as there.
int FindOrCreatePrinterRecordAfter(const RecordWalk& walk, const wchar_t* printer, const wchar_t* port,
                                   const wchar_t* model, int byPort, wchar_t* path, std::size_t capacity,
                                   int* created = nullptr);
