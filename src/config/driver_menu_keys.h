#pragma once
// Key paths of the driver's menu settings, shared by the popup menu, its drawing and its commands, and read
// by the support report.
#include <windows.h>

#include <cstddef>

// The driver-defined extra items of the popup menu: command ids 920..998, each the value name of its item.
inline constexpr int kExMenuItemCount = 79;
inline constexpr UINT kFirstExMenuId = 920;

// "Software\KOLBA\ORVA\Driver\" + driver; false when it does not fit.
bool FormatDriverKeyPath(wchar_t* out, std::size_t capacity, const wchar_t* driver) noexcept;
// The driver key path + "\Menu"; false when it does not fit.
bool FormatMenuKeyPath(wchar_t* out, std::size_t capacity, const wchar_t* driver) noexcept;
// The value name of a menu item: its id in decimal.
bool FormatMenuValueName(wchar_t* out, std::size_t capacity, unsigned id) noexcept;
