#pragma once
// What Q_S40IC.EXE would find on this machine for one printer, gathered with the program's own lookups.
// Read only: no key is opened for writing or created, no file written, no mapping created, no driver
// library loaded, and this process's diagnostic log stays off, so the lookups it shares write nothing.
#include "report/report_text.h"

// Adds the report's lines; true when the spooler knows the printer.
bool GatherSupportReport(const wchar_t* printer, ReportLines& out);
