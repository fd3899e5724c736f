#pragma once
// The records of the shared instance map as the report lists them, read from the map's bytes. Pure logic:
// the bytes may come from any program of either bitness, so nothing is read beyond the size given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bounded_text.h"

struct MapRecord {
    std::size_t index = 0;
    bool free = false;  // released, may be claimed again
    WideString key;     // up to its terminator or the end of the key field
    std::uint32_t slot12 = 0;
    std::uint32_t slot0 = 0;
    std::uint32_t slot3 = 0;
};

struct MapListing {
    std::vector<MapRecord> records;  // in use or free, before the end marker
    bool endFound = false;           // false: the bytes ended, or 500 records passed, without an end marker
};

MapListing ListMapRecords(const std::uint8_t* data, std::size_t size);
