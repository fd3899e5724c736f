#pragma once
// How the bare tray program hands the moment its wWinMain began to the benchmark: a small named mapping,
// keyed by its process id, that holds the QueryPerformanceCounter value (one clock for all processes).
#include <windows.h>

#include <string>

inline std::wstring BareTrayStartName(DWORD processId)
{
    return L"QsBareTrayStart_" + std::to_wstring(processId);
}
