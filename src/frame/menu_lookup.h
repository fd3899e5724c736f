#pragma once
// Key paths of the driver's menu settings, shared by the popup menu, its drawing and its commands.
#include <cstddef>

// "Software\KOLBA\ORVA\Driver\" + driver; false when it does not fit.
bool FormatDriverKeyPath(wchar_t* out, std::size_t capacity, const wchar_t* driver) noexcept;
// The driver key path + "\Menu"; false when it does not fit.
bool FormatMenuKeyPath(wchar_t* out, std::size_t capacity, const wchar_t* driver) noexcept;
// The value name of a menu item: its id in decimal.
bool FormatMenuValueName(wchar_t* out, std::size_t capacity, unsigned id) noexcept;
