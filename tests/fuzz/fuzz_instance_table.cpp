// libFuzzer target: the shared instance map as another program may have left it. The input's first bytes
// choose the operation, key, selector, window value and how far the view reaches; the rest, repeated,
// fills the whole 527,000-byte table. One operation of the table then runs over it: a walk over random
// records is the expensive part, so each input pays for one or two, not for all.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "instances/instance_table.h"

using namespace instance_table;

namespace {

constexpr std::size_t kHeader = 13;

wchar_t FoldCase(wchar_t ch)
{
    return ch >= L'a' && ch <= L'z' ? static_cast<wchar_t>(ch - L'a' + L'A') : ch;
}

// Case-insensitive as the system compares printer names, for the letters A to Z.
bool KeysEqual(const wchar_t* a, const wchar_t* b)
{
    for (; *a != L'\0' && *b != L'\0'; ++a, ++b)
        if (FoldCase(*a) != FoldCase(*b)) return false;
    return *a == *b;
}

bool IsLiveWindow(std::uint32_t window, int)
{
    return (window & 0x10) != 0;
}

std::uint32_t Word(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeader) return 0;
    static std::vector<std::uint8_t> table(kTableSize);
    const int selector = static_cast<int>(data[0] % 6) - 1;  // -1 to 4: outside 0-3 has no slot
    const std::size_t keyLength = data[1] % 8 == 0 ? kKeyUnits + data[2] % 4 : data[1] % 8;
    const std::uint32_t value = Word(data + 3);
    // Mostly the whole table; sometimes a view that cannot reach all of it.
    const std::size_t reach = data[7] % 16 == 0 ? Word(data + 8) % (kTableSize + 1) : kTableSize;

    const std::uint8_t* const fill = data + kHeader;
    const std::size_t fillSize = size - kHeader;
    if (fillSize == 0) {
        std::fill(table.begin(), table.end(), std::uint8_t{0});
    } else {
        for (std::size_t at = 0; at < kTableSize; at += fillSize)
            std::copy_n(fill, std::min(fillSize, kTableSize - at), table.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // The key is taken from the table's own first record, so a match is likely; a zero ends it early.
    std::vector<wchar_t> key;
    for (std::size_t i = 0; i < keyLength && 2 * i + 1 < fillSize; ++i)
        key.push_back(static_cast<wchar_t>(fill[2 * i] | (fill[2 * i + 1] << 8)));
    key.push_back(L'\0');

    const TableRules rules{KeysEqual, IsLiveWindow};
    BufferView view(table.data(), reach);
    switch (data[12] % 4) {
        case 0: {
            const CheckResult check = FindOrClaim(view, key.data(), selector, value, rules);
            // A key the table took is found again at once.
            const bool taken = check.outcome == CheckOutcome::Claimed ||
                               check.outcome == CheckOutcome::StoredInEmptySlot ||
                               check.outcome == CheckOutcome::StoredOverStale;
            if (taken && StoreWindow(view, key.data(), selector, value, rules) != 0) std::abort();
            break;
        }
        case 1:
            StoreWindow(view, key.data(), selector, value, rules);
            break;
        case 2:
            Release(view, key.data(), selector, value, rules);  // the value stands for the releasing instance
            break;
        default:
            InitTable(view);
            SlotOffset(selector);
            break;
    }
    return 0;
}
