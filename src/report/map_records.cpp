/*
 * Decodes the raw bytes of the instance map into a list: WalkRecords supplies each record's bytes
 * and index, and the callback reads key and slots at their fixed offsets.
 */
#include "report/map_records.h"

#include <utility>

#include "instances/instance_table.h"

namespace table = instance_table;

MapListing ListMapRecords(const std::uint8_t* data, std::size_t size)
{
    MapListing listing;
    if (data == nullptr) return listing;
    // The listing only reads; the walk's view type is shared with the writers of the table.
    table::BufferView view(const_cast<std::uint8_t*>(data), size);
    const table::Position end = table::WalkRecords(view, [&](const std::uint8_t* record, std::size_t index) {
        MapRecord entry;
        entry.index = index;
        // The free mark sits in the key's first unit, so the key of a free record is not a printer
        // name.
        entry.free = table::ReadUnit(record) == table::kFreeMark;
        for (std::size_t unit = 0; unit < table::kKeyUnits; ++unit) {
            const std::uint16_t c = table::ReadUnit(record + 2 * unit);
            if (c == 0) break;
            entry.key.push_back(static_cast<wchar_t>(c));
        }
        entry.slot12 = table::ReadSlot(record + table::kSlot12Offset);
        entry.slot0 = table::ReadSlot(record + table::kSlot0Offset);
        entry.slot3 = table::ReadSlot(record + table::kSlot3Offset);
        listing.records.push_back(std::move(entry));
        // False lets the walk go on, so records after this one are listed too.
        return false;
    });
    listing.endFound = end.walk == table::Walk::EndMarker;
    return listing;
}
