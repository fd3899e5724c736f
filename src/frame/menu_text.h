#pragma once
// Text rules of the popup menu's driver-defined items, free of Windows calls: the separator list,
// upper-casing of a to z, containment and path splitting.
#include <cstddef>

#include "base/bounded_text.h"

// The "Separators" value: 1-based positions of shown extra items that a separator precedes.
class SeparatorList {
public:
    static constexpr int kSlots = 79;

    // Each comma-separated piece takes the next slot, read the way wcstol reads it (white space and a sign,
    // digits up to the first other character; no digits or an overflow give 0). Pieces past the last slot
    // are ignored. A text that does not fit kTextCapacity leaves every slot 0.
    explicit SeparatorList(const wchar_t* text) noexcept;

    // Called once for each shown item with the number of items shown so far, this one included: true when a
    // separator goes before it. Only the next unmatched slot is compared, so the list is read in ascending
    // order and a slot that never matches stops every later separator.
    bool TakeSeparatorBefore(long shownCount) noexcept;

    long Slot(int index) const noexcept { return index >= 0 && index < kSlots ? m_slots[index] : 0; }

private:
    long m_slots[kSlots] = {};
    int m_index = 0;
};

// Upper-cases the letters a to z in place; every other character stays as it is.
void UpperAsciiInPlace(wchar_t* text) noexcept;

// True when part occurs in text as an exact substring (an empty part occurs everywhere).
bool ContainsText(const wchar_t* text, const wchar_t* part) noexcept;

// The text after the last backslash; null when there is no backslash.
const wchar_t* AfterLastBackslash(const wchar_t* path) noexcept;

// A path cut as the runtime's wide path splitting does: drive ("C:"), folder with its trailing separator,
// file name and extension with its dot. The drive keeps at most 2 characters, each other part at most 255;
// cut tells that a part was longer, so the parts no longer name the path's file.
struct PathParts {
    wchar_t drive[3] = {};
    wchar_t folder[256] = {};
    wchar_t name[256] = {};
    wchar_t extension[256] = {};
    bool cut = false;
};
PathParts SplitPath(const wchar_t* path) noexcept;
