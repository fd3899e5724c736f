#pragma once
// The process-wide switch that sends RedirectableRegistryKey through the driver's helper library.

enum RedirectKind {
    REDIRECT_BY_PRINTER = 1,
    REDIRECT_BY_DRIVER = 2,
    REDIRECT_BY_DATAFILE = 3,
    REDIRECT_BY_LIBRARY = 4
};

extern int g_fRegRedirect;

[[nodiscard]] int InitRegRedirect(int kind, const wchar_t* name);
void TermRegRedirect();
