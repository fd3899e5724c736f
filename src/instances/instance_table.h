#pragma once
// The records of the shared instance map, as bytes. Programs of either bitness open the same map, so the
// layout is read and written unit by unit (little-endian, unaligned) and never through a struct whose
// size or packing could differ between builds. Nothing here calls the system: the view, the key comparison
// and the window check are handed in, so a plain buffer can stand in for the mapping.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace instance_table {

inline constexpr std::size_t kRecordSize = 1054;
inline constexpr std::size_t kRecordCount = 500;
inline constexpr std::size_t kTableSize = kRecordSize * kRecordCount;  // 527,000 bytes
inline constexpr std::size_t kKeyUnits = 520;                          // UTF-16 units with the terminator
inline constexpr std::size_t kReservedOffset = 1040;
inline constexpr std::size_t kSlot12Offset = 1042;  // selectors 1 and 2 share it
inline constexpr std::size_t kSlot0Offset = 1046;
inline constexpr std::size_t kSlot3Offset = 1050;

inline constexpr std::uint16_t kEndMarker = 0x00FF;        // first key unit of the record after the last in use
inline constexpr std::uint16_t kFreeMark = 0x0000;         // first key unit of a released record
inline constexpr std::uint32_t kPlaceholder = 0xFFFFFFFF;  // slot claimed, window not yet known

// The first bytes of the table, as far as a step of a walk needs them.
class TableView {
public:
    virtual ~TableView() = default;
    // The table's first `bytes` bytes, valid until the next call; null when they cannot be reached.
    virtual std::uint8_t* Reach(std::size_t bytes) = 0;
};

// A table in plain memory of the given size.
class BufferView final : public TableView {
public:
    BufferView(std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t* Reach(std::size_t bytes) override { return bytes <= m_size ? m_data : nullptr; }

private:
    std::uint8_t* m_data;
    std::size_t m_size;
};

// What the system answers: whether two keys name the same printer, whether a slot value is a live window.
struct TableRules {
    bool (*keysEqual)(const wchar_t* a, const wchar_t* b);
    bool (*isLiveWindow)(std::uint32_t window, int selector);
};

enum class CheckOutcome {
    StoredInEmptySlot,  // record found, its slot was 0
    StoredOverStale,    // record found, its slot held a dead window or the placeholder
    Claimed,            // a free record or the end marker's record now holds the key
    HeldByLiveWindow,   // record found, its slot names a live window (otherWindow)
    FoundWithoutSlot,   // record found, but the selector has no slot
    Failed,             // a view could not be reached, the table is full or the key cannot be stored
};

struct CheckResult {
    CheckOutcome outcome;
    std::uint32_t otherWindow;
};

// Reads of a record's bytes, shared by the walks below and by programs that only list the records.
std::uint16_t ReadUnit(const std::uint8_t* at);
std::uint32_t ReadSlot(const std::uint8_t* at);

// Record `index` through a view that reaches `span` records from its start: two when the end marker
// moves on into the next record.
std::uint8_t* ReachRecord(TableView& view, std::size_t index, std::size_t span);

enum class Walk {
    Stopped,     // the visit stopped at `record`
    EndMarker,   // `record` holds the end marker
    Exhausted,   // all records passed without an end marker: the table is full
    ViewFailed,  // the next record could not be reached
};

struct Position {
    Walk walk;
    std::uint8_t* record;  // valid until the view is asked again
    std::size_t index;
};

// Visits the records before the end marker in order, in use or free, until `visit(record, index)` returns
// true. Every reader of the table walks it this way, so all agree where the table ends.
template <typename Visit>
Position WalkRecords(TableView& view, Visit&& visit)
{
    for (std::size_t i = 0; i < kRecordCount; ++i) {
        std::uint8_t* record = ReachRecord(view, i, 1);
        if (record == nullptr) return {Walk::ViewFailed, nullptr, i};
        if (ReadUnit(record) == kEndMarker) return {Walk::EndMarker, record, i};
        if (visit(record, i)) return {Walk::Stopped, record, i};
    }
    return {Walk::Exhausted, nullptr, kRecordCount};
}

// The slot's byte offset in a record; none for a selector outside 0-3.
std::optional<std::size_t> SlotOffset(int selector);

// The key of a process: its printer name, or its port name when it has none.
const wchar_t* ChooseKey(const wchar_t* printer, const wchar_t* port);

// Puts the end marker into record 0 of a new table.
bool InitTable(TableView& view);

// Finds the key's record and takes the selector's slot for `value`, or claims a record for the key.
CheckResult FindOrClaim(TableView& view, const wchar_t* key, int selector, std::uint32_t value,
                        const TableRules& rules);

// Stores the window in the selector's slot of the key's record: 0 stored, -2 the end marker came first,
// 1 no end marker in the whole table, -1 a view could not be reached.
int StoreWindow(TableView& view, const wchar_t* key, int selector, std::uint32_t window, const TableRules& rules);

// Clears the selector's slot of the key's record when it holds owner or the placeholder, and then frees the
// record when no other slot is held. A slot that another instance has taken over is left alone.
void Release(TableView& view, const wchar_t* key, int selector, std::uint32_t owner, const TableRules& rules);

}  // namespace instance_table
