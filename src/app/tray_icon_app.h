#pragma once
// Process entry and the decision whether this tray instance runs.
#include <windows.h>

class CommandLineInfo;

class CTrayIconApp {
public:
    virtual ~CTrayIconApp() = default;

    BOOL InitInstance(const wchar_t* commandLine, HINSTANCE instance);
    void WaitForOtherInstances(const CommandLineInfo& cmdInfo);
    void DeleteStartupReg(const wchar_t* printer, const wchar_t* paramFile);
    static void DelOldIconRegFile(HKEY root, const wchar_t* subKey, const wchar_t* valueName);
};

extern CTrayIconApp g_TrayIconApp;

// The whole life of the process behind wWinMain; returns the exit code.
int RunTrayProcess(HINSTANCE instance, const wchar_t* commandLine);
