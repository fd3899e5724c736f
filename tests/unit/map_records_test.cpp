// The support report's listing of the instance map's records, over plain buffers: whatever bytes another
// program left in the map, the listing reads no byte beyond the size it is given.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "instances/instance_table.h"
#include "report/map_records.h"

namespace {

namespace table = instance_table;

void PutUnit(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t unit)
{
    bytes[at] = static_cast<std::uint8_t>(unit & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(unit >> 8);
}

void PutNumber(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t number)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(number >> (8 * i));
}

void PutKey(std::vector<std::uint8_t>& bytes, std::size_t record, const std::wstring& key)
{
    for (std::size_t i = 0; i < key.size(); ++i)
        PutUnit(bytes, record * table::kRecordSize + 2 * i, static_cast<std::uint16_t>(key[i]));
}

}  // namespace

TEST(MapRecords, ListsRecordsUpToTheEndMarker)
{
    std::vector<std::uint8_t> bytes(table::kTableSize, 0);
    PutKey(bytes, 0, L"Printer A");
    PutNumber(bytes, table::kSlot0Offset, 0x11223344);
    PutNumber(bytes, table::kSlot12Offset, 0);
    PutNumber(bytes, table::kSlot3Offset, table::kPlaceholder);
    // Record 1 is free (first unit 0); record 2 holds the end marker, and record 3 beyond it is never read.
    PutUnit(bytes, 2 * table::kRecordSize, table::kEndMarker);
    PutKey(bytes, 3, L"Beyond");

    const MapListing listing = ListMapRecords(bytes.data(), bytes.size());
    EXPECT_TRUE(listing.endFound);
    ASSERT_EQ(listing.records.size(), 2u);
    EXPECT_EQ(listing.records[0].key, L"Printer A");
    EXPECT_FALSE(listing.records[0].free);
    EXPECT_EQ(listing.records[0].slot0, 0x11223344u);
    EXPECT_EQ(listing.records[0].slot3, table::kPlaceholder);
    EXPECT_TRUE(listing.records[1].free);
    EXPECT_EQ(listing.records[1].index, 1u);
}

TEST(MapRecords, DamagedOrShortTablesAreReadWithinTheirBytes)
{
    struct Case {
        const char* what;
        std::size_t size;
        bool fillAll;  // every record in use, no end marker anywhere
        std::size_t records;
        bool endFound;
    };
    const Case cases[] = {
        {"fresh table", table::kTableSize, false, 0, true},
        {"cut inside record 1", table::kRecordSize + 10, true, 1, false},
        {"cut inside record 0's first unit", 1, true, 0, false},
        {"full, no end marker", table::kTableSize, true, table::kRecordCount, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes(table::kTableSize, 0);
        if (c.fillAll) {
            // Keys without terminator: every unit of the key field is a letter.
            const std::wstring fullKey(table::kKeyUnits, L'K');
            for (std::size_t r = 0; r < table::kRecordCount; ++r) PutKey(bytes, r, fullKey);
        } else {
            PutUnit(bytes, 0, table::kEndMarker);
        }
        const MapListing listing = ListMapRecords(bytes.data(), c.size);
        EXPECT_EQ(listing.records.size(), c.records) << c.what;
        EXPECT_EQ(listing.endFound, c.endFound) << c.what;
        if (!listing.records.empty()) {
            EXPECT_EQ(listing.records[0].key.size(), table::kKeyUnits) << c.what;
        }
    }
}
