#pragma once
// Diagnostic trace for support staff: off unless HKCU "SOFTWARE\KOLBA\ORVA" "Q_SIC" is a nonzero number.
// Every line is appended with its own open and close, so the tray processes of all printers share one file.

int InitLog(const wchar_t* logPath, const wchar_t* valueName);
int WriteLog(const wchar_t* text);
int WriteLogStr(const wchar_t* name, const wchar_t* text);
int WriteLogNum(const wchar_t* name, int number);
int CloseLog();

// The process entry's choice: the common application data folder + "\KOLBA\ORVA\Q_S40IC.LOG",
// or "C:\Q_S40IC.LOG" when the shell does not report that folder. Returns false when it does not fit.
bool ChooseLogPath(wchar_t* path, unsigned capacity);
