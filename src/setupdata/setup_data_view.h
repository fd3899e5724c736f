#pragma once
// Answers registry-style questions (a value under a key below HKEY_LOCAL_MACHINE) from the driver's
// setup-data file. The questions by printer and by driver are a printer's or driver's SetupDataSource
// (setup_data_source.h), answered from a per-process cache of the parsed file that notices every change of the
// file (setup_data_cache.h); a view loaded by hand reads the file once.
#include "base/bounded_text.h"
#include "setupdata/loaded_setup_data.h"

class SetupDataView : public LoadedSetupData {
public:
    static WideString GetValueByPrinter(const wchar_t* printer, const wchar_t* keyPath, const wchar_t* valueName);
    static WideString GetValueByDriver(const wchar_t* driver, const wchar_t* keyPath, const wchar_t* valueName);
};
