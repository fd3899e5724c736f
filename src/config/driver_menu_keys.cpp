/*
 * Formats the driver's key paths and the menu value names into the caller's buffer; a null driver
 * counts as empty text, so the paths then hold no driver name.
 */
#include "config/driver_menu_keys.h"

#include "base/bounded_text.h"
#include "config/profile.h"

bool FormatDriverKeyPath(wchar_t* out, std::size_t capacity, const wchar_t* driver) noexcept
{
    return FormatBounded(out, capacity, L"%ls%ls", kDriverKeyPrefix, driver != nullptr ? driver : L"");
}

bool FormatMenuKeyPath(wchar_t* out, std::size_t capacity, const wchar_t* driver) noexcept
{
    return FormatBounded(out, capacity, L"%ls%ls\\Menu", kDriverKeyPrefix, driver != nullptr ? driver : L"");
}

bool FormatMenuValueName(wchar_t* out, std::size_t capacity, unsigned id) noexcept
{
    return FormatBounded(out, capacity, L"%u", id);
}
