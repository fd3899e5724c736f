#pragma once
// Diagnostic trace for support staff: off unless HKCU "SOFTWARE\KOLBA\ORVA" "Q_SIC" is a nonzero number.
// Every line is appended with its own open and close, so the tray processes of all printers share one file.

// The switch's key below HKEY_CURRENT_USER and the tray program's value there.
inline constexpr const wchar_t* kLogSwitchKey = L"SOFTWARE\\KOLBA\\ORVA";
inline constexpr const wchar_t* kLogSwitchValue = L"Q_SIC";

int InitLog(const wchar_t* logPath, const wchar_t* valueName);

// The switch as InitLog reads it: the value's data under HKCU "SOFTWARE\KOLBA\ORVA" taken as 4 bytes,
// whatever its type (shorter data fills the low bytes); on when that number is not zero.
struct LogSwitch {
    bool keyOpened = false;
    long result = 0;           // the registry's answer for the value; ERROR_SUCCESS when read
    unsigned long number = 0;  // the 4 bytes read, when read
    bool On() const noexcept { return keyOpened && result == 0 && number != 0; }
};
LogSwitch ReadLogSwitch(const wchar_t* valueName);
int WriteLog(const wchar_t* text);
int WriteLogStr(const wchar_t* name, const wchar_t* text);
int WriteLogNum(const wchar_t* name, int number);
int CloseLog();

// The process entry's choice: the common application data folder + "\KOLBA\ORVA\Q_S40IC.LOG",
// or "C:\Q_S40IC.LOG" when the shell does not report that folder. Returns false when it does not fit.
[[nodiscard]] bool ChooseLogPath(wchar_t* path, unsigned capacity);
