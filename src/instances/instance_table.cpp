/*
 * Finds, claims, fills and releases printer records in a byte table shared between processes. The
 * first key unit of a record gives its state: the free mark, the end marker or the start of a key
 * in use. Lookups go through FindKey and then act on the record it stopped at; FindOrClaim starts
 * a second walk for a free place when no key matched. A start claims its slot first, StoreWindow
 * later puts the real window there, and Release gives it back. Nothing here locks, so callers must
 * keep other writers out during each operation.
 */
#include "instances/instance_table.h"

#include "base/bounded_text.h"

namespace instance_table {

std::uint16_t ReadUnit(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadSlot(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before its shift: a top byte of 0x80 or more, as in the
    // placeholder, would not fit a signed int after a shift by 24.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint8_t* ReachRecord(TableView& view, std::size_t index, std::size_t span)
{
    // The view is asked for everything from offset 0: index 2 with span 1 needs 3162 bytes and
    // gives the address at 2108. The call may move the view, so record pointers obtained earlier
    // must not be used afterwards.
    std::uint8_t* base = view.Reach((index + span) * kRecordSize);
    return base != nullptr ? base + index * kRecordSize : nullptr;
}

namespace {

void WriteUnit(std::uint8_t* p, std::uint16_t value)
{
    p[0] = static_cast<std::uint8_t>(value & 0xFFu);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

void WriteSlot(std::uint8_t* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Other programs write this table too: a key without its terminator inside the field matches nothing,
// rather than being read on past the record.
bool KeyMatches(const std::uint8_t* record, const wchar_t* key, const TableRules& rules)
{
    wchar_t stored[kKeyUnits];
    for (std::size_t i = 0; i < kKeyUnits; ++i) {
        stored[i] = static_cast<wchar_t>(ReadUnit(record + 2 * i));
        if (stored[i] == L'\0') return rules.keysEqual(stored, key);
    }
    return false;
}

// An empty key would read as a free record and one that begins with U+00FF as the end marker, so neither
// can be stored any more than a key too long for the field.
bool CanStore(const wchar_t* key)
{
    if (key == nullptr || key[0] == L'\0' || static_cast<std::uint32_t>(key[0]) == kEndMarker) return false;
    return BoundedLength(key, kKeyUnits) < kKeyUnits;
}

void FillRecord(std::uint8_t* record, const wchar_t* key, int selector, std::uint32_t value)
{
    // CanStore has limited the key to 519 units, so the zeros after it always include a terminator
    // and also wipe the tail of a longer, former key.
    const std::size_t length = BoundedLength(key, kKeyUnits);
    for (std::size_t i = 1; i < kKeyUnits; ++i)
        WriteUnit(record + 2 * i, i < length ? static_cast<std::uint16_t>(key[i]) : std::uint16_t{0});
    WriteUnit(record + kReservedOffset, 0);
    for (std::size_t slot : {kSlot12Offset, kSlot0Offset, kSlot3Offset}) WriteSlot(record + slot, 0);
    if (const std::optional<std::size_t> slot = SlotOffset(selector)) WriteSlot(record + *slot, value);
    // The first unit last: only then does the record read as in use, with its slot already taken.
    WriteUnit(record, static_cast<std::uint16_t>(key[0]));
}

Position FindKey(TableView& view, const wchar_t* key, const TableRules& rules)
{
    return WalkRecords(view, [&](const std::uint8_t* record, std::size_t) {
        // The free mark is tested first because a released record reads as an empty string, which
        // an empty key would match.
        return ReadUnit(record) != kFreeMark && KeyMatches(record, key, rules);
    });
}

CheckResult TakeSlot(std::uint8_t* record, int selector, std::uint32_t value, const TableRules& rules)
{
    const std::optional<std::size_t> slot = SlotOffset(selector);
    if (!slot) return {CheckOutcome::FoundWithoutSlot, 0};
    const std::uint32_t holder = ReadSlot(record + *slot);
    // The placeholder names no window yet, so it is taken over like a dead one without asking the
    // rule.
    if (holder != 0 && holder != kPlaceholder && rules.isLiveWindow(holder, selector))
        return {CheckOutcome::HeldByLiveWindow, holder};
    WriteSlot(record + *slot, value);
    return {holder == 0 ? CheckOutcome::StoredInEmptySlot : CheckOutcome::StoredOverStale, 0};
}

// The first free record, or the end marker's record with the marker moved on. A table without either
// (no end marker in all 500 records) is full: nothing is claimed.
CheckOutcome Claim(TableView& view, const wchar_t* key, int selector, std::uint32_t value)
{
    if (!CanStore(key)) return CheckOutcome::Failed;
    const Position found =
        WalkRecords(view, [](const std::uint8_t* record, std::size_t) { return ReadUnit(record) == kFreeMark; });
    std::uint8_t* record = found.record;
    switch (found.walk) {
        case Walk::Stopped:
            break;
        case Walk::EndMarker:
            // The marker needs a record to move into: at index 499 there is none, so that record
            // stays the end of the table.
            if (found.index + 1 == kRecordCount) return CheckOutcome::Failed;
            // Both records are reached in one call, which replaces the walk's pointer. For index 4
            // that is 6324 bytes, with the record at 4216 and the new marker at 5270.
            record = ReachRecord(view, found.index, 2);
            if (record == nullptr) return CheckOutcome::Failed;
            // The new marker goes in before FillRecord overwrites the old one; otherwise a walk
            // would for a while find no end here.
            WriteUnit(record + kRecordSize, kEndMarker);
            break;
        case Walk::Exhausted:
        case Walk::ViewFailed:
            return CheckOutcome::Failed;
    }
    FillRecord(record, key, selector, value);
    return CheckOutcome::Claimed;
}

}  // namespace

std::optional<std::size_t> SlotOffset(int selector)
{
    switch (selector) {
        case 0:
            return kSlot0Offset;
        case 1:
        case 2:
            return kSlot12Offset;
        case 3:
            return kSlot3Offset;
        default:
            return std::nullopt;
    }
}

const wchar_t* ChooseKey(const wchar_t* printer, const wchar_t* port)
{
    if (printer != nullptr && printer[0] != L'\0') return printer;
    return port != nullptr ? port : L"";
}

bool InitTable(TableView& view)
{
    std::uint8_t* record = ReachRecord(view, 0, 1);
    if (record == nullptr) return false;
    // Every walk stops at record 0 from now on, so the table reads as empty whatever the later
    // records hold.
    WriteUnit(record, kEndMarker);
    return true;
}

CheckResult FindOrClaim(TableView& view, const wchar_t* key, int selector, std::uint32_t value, const TableRules& rules)
{
    const Position found = FindKey(view, key, rules);
    switch (found.walk) {
        case Walk::ViewFailed:
            return {CheckOutcome::Failed, 0};
        case Walk::Stopped:
            return TakeSlot(found.record, selector, value, rules);
        case Walk::EndMarker:
        case Walk::Exhausted:
            // A table without an end marker may still contain a released record, so it also goes
            // on to Claim.
            break;
    }
    return {Claim(view, key, selector, value), 0};
}

int StoreWindow(TableView& view, const wchar_t* key, int selector, std::uint32_t window, const TableRules& rules)
{
    const Position found = FindKey(view, key, rules);
    switch (found.walk) {
        case Walk::ViewFailed:
            return -1;
        case Walk::EndMarker:
            return -2;
        case Walk::Exhausted:
            return 1;
        case Walk::Stopped:
            break;
    }
    // The slot is overwritten without looking at its holder, so the caller must already have taken
    // it through FindOrClaim.
    if (const std::optional<std::size_t> slot = SlotOffset(selector)) WriteSlot(found.record + *slot, window);
    return 0;
}

void Release(TableView& view, const wchar_t* key, int selector, std::uint32_t owner, const TableRules& rules)
{
    const std::optional<std::size_t> slot = SlotOffset(selector);
    if (!slot) return;
    const Position found = FindKey(view, key, rules);
    if (found.walk != Walk::Stopped) return;
    const std::uint32_t holder = ReadSlot(found.record + *slot);
    // A start that stopped before storing its window leaves the placeholder, which is therefore
    // released too.
    if (holder != owner && holder != kPlaceholder) return;
    bool othersHeld = false;
    for (std::size_t other : {kSlot12Offset, kSlot0Offset, kSlot3Offset})
        if (other != *slot && ReadSlot(found.record + other) != 0) othersHeld = true;
    // Only the first unit changes; the rest of the old key stays until FillRecord reuses the
    // record.
    if (!othersHeld) WriteUnit(found.record, kFreeMark);
    WriteSlot(found.record + *slot, 0);
}

}  // namespace instance_table
