// The instance map's record layout, pinned at compile time: the map is shared with programs of either
// bitness, so its records have fixed byte offsets whatever the build. Nothing in this file runs.
#include <cstddef>

#include "instances/instance_table.h"

static_assert(instance_table::kRecordSize == 1054 && instance_table::kRecordCount == 500 &&
                  instance_table::kTableSize == 527000,
              "the instance map is 500 records of 1,054 bytes");
static_assert(instance_table::kKeyUnits * sizeof(wchar_t) == instance_table::kReservedOffset &&
                  instance_table::kReservedOffset + 2 == instance_table::kSlot12Offset &&
                  instance_table::kSlot12Offset + 4 == instance_table::kSlot0Offset &&
                  instance_table::kSlot0Offset + 4 == instance_table::kSlot3Offset &&
                  instance_table::kSlot3Offset + 4 == instance_table::kRecordSize,
              "an instance-map record is the key, the reserved unit and three 32-bit slots, packed");
