#include "report/map_records.h"

#include <utility>

#include "instances/instance_table.h"

namespace {

namespace table = instance_table;

std::uint16_t Unit(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::uint32_t Number(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

}  // namespace

MapListing ListMapRecords(const std::uint8_t* data, std::size_t size)
{
    MapListing listing;
    if (data == nullptr) return listing;
    for (std::size_t index = 0; index < table::kRecordCount; ++index) {
        const std::size_t offset = index * table::kRecordSize;
        if (size < offset + 2) break;
        const std::uint8_t* record = data + offset;
        const std::uint16_t first = Unit(record);
        if (first == table::kEndMarker) {
            listing.endFound = true;
            break;
        }
        if (size < offset + table::kRecordSize) break;
        MapRecord entry;
        entry.index = index;
        entry.free = first == table::kFreeMark;
        for (std::size_t unit = 0; unit < table::kKeyUnits; ++unit) {
            const std::uint16_t c = Unit(record + 2 * unit);
            if (c == 0) break;
            entry.key.push_back(static_cast<wchar_t>(c));
        }
        entry.slot12 = Number(record + table::kSlot12Offset);
        entry.slot0 = Number(record + table::kSlot0Offset);
        entry.slot3 = Number(record + table::kSlot3Offset);
        listing.records.push_back(std::move(entry));
    }
    return listing;
}
