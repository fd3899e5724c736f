// The instance map: record walking over plain buffers laid out byte by byte here (so a layout slip in the
// program shows), then the same operations on real named mappings, windows and bench printers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "instances/instance_map.h"
#include "instances/instance_table.h"
#include "setupdata/driver_file_locator.h"
#include "setupdata/setup_data_cache.h"
#include "support/printers.h"
#include "support/text.h"

using namespace instance_table;

namespace {

// The layout as other programs see it.
constexpr std::size_t kRec = 1054;
constexpr std::size_t kAll = 500;
constexpr std::size_t kSel12 = 1042;
constexpr std::size_t kSel0 = 1046;
constexpr std::size_t kSel3 = 1050;
constexpr std::uint32_t kValue = 0xFFFFFFFF;  // what the tray program stores first

using Table = std::vector<std::uint8_t>;

void PutUnit(Table& t, std::size_t at, std::uint16_t v)
{
    t[at] = static_cast<std::uint8_t>(v & 0xFF);
    t[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint16_t Unit(const Table& t, std::size_t at)
{
    return static_cast<std::uint16_t>(t[at] | t[at + 1] << 8);
}
void PutKey(Table& t, std::size_t index, const std::wstring& key)
{
    for (std::size_t i = 0; i <= key.size(); ++i)
        PutUnit(t, index * kRec + 2 * i, i < key.size() ? static_cast<std::uint16_t>(key[i]) : 0);
}
std::wstring Key(const Table& t, std::size_t index)
{
    std::wstring key;
    for (std::size_t i = 0; i < 520 && Unit(t, index * kRec + 2 * i) != 0; ++i)
        key.push_back(static_cast<wchar_t>(Unit(t, index * kRec + 2 * i)));
    return key;
}
void PutEnd(Table& t, std::size_t index)
{
    PutUnit(t, index * kRec, 0x00FF);
}
void PutFree(Table& t, std::size_t index)
{
    PutUnit(t, index * kRec, 0);
}
void PutSlot(Table& t, std::size_t index, std::size_t offset, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i) t[index * kRec + offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Slot(const Table& t, std::size_t index, std::size_t offset)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(t[index * kRec + offset + i]) << (8 * i);
    return v;
}

// A full-size table whose first `inUse` records hold keys "K<n>", with the end marker after them.
Table TableWith(std::size_t inUse, bool marker = true)
{
    Table t(kRec * kAll);
    for (std::size_t i = 0; i < inUse; ++i) PutKey(t, i, L"K" + std::to_wstring(i));
    if (marker) PutEnd(t, inUse);
    return t;
}

// Windows 0x1111 and 0x2222 live; the fake also calls the placeholder live, which must never be asked.
bool FakeLive(std::uint32_t window, int)
{
    return window == 0x1111 || window == 0x2222 || window == 0xFFFFFFFF;
}
const TableRules kRules = {MapKeysEqual, FakeLive};

CheckResult Check(Table& t, const wchar_t* key, int selector = 3, std::size_t size = 0)
{
    BufferView view(t.data(), size != 0 ? size : t.size());
    return FindOrClaim(view, key, selector, kValue, kRules);
}

int Store(Table& t, const wchar_t* key, int selector, std::uint32_t window, std::size_t size = 0)
{
    BufferView view(t.data(), size != 0 ? size : t.size());
    return StoreWindow(view, key, selector, window, kRules);
}

void Free(Table& t, const wchar_t* key, int selector, std::size_t size = 0, std::uint32_t owner = 0x1111)
{
    BufferView view(t.data(), size != 0 ? size : t.size());
    Release(view, key, selector, owner, kRules);
}

}  // namespace

TEST(InstanceTable, NewTableAndFirstClaimByteByByte)
{
    Table t(kRec * kAll, 0xAB);
    BufferView view(t.data(), t.size());
    ASSERT_TRUE(InitTable(view));
    EXPECT_EQ(t[0], 0xFF);
    EXPECT_EQ(t[1], 0x00);

    const CheckResult r = Check(t, L"Printer A");
    EXPECT_EQ(r.outcome, CheckOutcome::Claimed);
    EXPECT_EQ(r.otherWindow, 0u);
    const std::uint8_t key[] = {'P', 0, 'r', 0, 'i', 0, 'n', 0, 't', 0, 'e', 0, 'r', 0, ' ', 0, 'A', 0, 0, 0};
    for (std::size_t i = 0; i < sizeof key; ++i) EXPECT_EQ(t[i], key[i]) << i;
    EXPECT_EQ(Unit(t, 1040), 0u);  // reserved
    EXPECT_EQ(Slot(t, 0, kSel12), 0u);
    EXPECT_EQ(Slot(t, 0, kSel0), 0u);
    for (std::size_t i = 1050; i < 1054; ++i) EXPECT_EQ(t[i], 0xFF) << i;  // selector 3 took the value
    EXPECT_EQ(t[1054], 0xFF);                                              // end marker moved to record 1
    EXPECT_EQ(t[1055], 0x00);
    EXPECT_EQ(t[1056], 0xAB);  // the rest of record 1 is not touched
}

TEST(InstanceTable, FoundRecordSlotByStateAndSelector)
{
    struct Case {
        int selector;
        std::uint32_t sel12, sel0, sel3;
        CheckOutcome outcome;
        std::uint32_t other;
        std::uint32_t after12, after0, after3;
    };
    constexpr auto kStored = CheckOutcome::StoredInEmptySlot;
    constexpr auto kStale = CheckOutcome::StoredOverStale;
    constexpr auto kHeld = CheckOutcome::HeldByLiveWindow;
    constexpr auto kNoSlot = CheckOutcome::FoundWithoutSlot;
    const Case cases[] = {
        {3, 0, 0, 0, kStored, 0, 0, 0, kValue},
        {3, 0, 0, 0x1111, kHeld, 0x1111, 0, 0, 0x1111},
        {3, 0, 0, 0x3333, kStale, 0, 0, 0, kValue},                  // dead window
        {3, 0, 0, 0xFFFFFFFF, kStale, 0, 0, 0, kValue},              // placeholder of a start that never finished
        {3, 0x2222, 0x1111, 0, kStored, 0, 0x2222, 0x1111, kValue},  // other programs hold their slots
        {0, 0, 0x1111, 0, kHeld, 0x1111, 0, 0x1111, 0},
        {0, 0, 0x3333, 0x1111, kStale, 0, 0, kValue, 0x1111},
        {1, 0, 0, 0, kStored, 0, kValue, 0, 0},
        {2, 0x2222, 0, 0, kHeld, 0x2222, 0x2222, 0, 0},  // selectors 1 and 2 share a slot
        {4, 0, 0, 0x1111, kNoSlot, 0, 0, 0, 0x1111},
        {-1, 0, 0, 0, kNoSlot, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Table t = TableWith(3);
        PutFree(t, 1);  // a released record on the way, its old text still behind the first unit
        PutSlot(t, 2, kSel12, c.sel12);
        PutSlot(t, 2, kSel0, c.sel0);
        PutSlot(t, 2, kSel3, c.sel3);
        Table expected = t;
        PutSlot(expected, 2, kSel12, c.after12);
        PutSlot(expected, 2, kSel0, c.after0);
        PutSlot(expected, 2, kSel3, c.after3);

        const CheckResult r = Check(t, L"k2", c.selector);  // keys compare without regard to case
        EXPECT_EQ(r.outcome, c.outcome) << c.selector << " " << c.sel3;
        EXPECT_EQ(r.otherWindow, c.other) << c.selector;
        EXPECT_EQ(t, expected) << c.selector << " " << c.sel3;
    }
}

TEST(InstanceTable, ClaimTakesTheFirstFreeRecordBeforeTheEnd)
{
    Table t = TableWith(4);
    PutKey(t, 1, L"Gone");
    PutSlot(t, 1, kSel3, 0x1111);  // what a released record may still hold
    PutFree(t, 1);
    PutFree(t, 2);
    EXPECT_EQ(Check(t, L"New").outcome, CheckOutcome::Claimed);
    EXPECT_EQ(Key(t, 1), L"New");
    EXPECT_EQ(Slot(t, 1, kSel3), kValue);
    EXPECT_EQ(Slot(t, 1, kSel0), 0u);
    EXPECT_EQ(Unit(t, 1 * kRec), L'N');
    EXPECT_EQ(Unit(t, 2 * kRec), 0u);       // the next free record stays free
    EXPECT_EQ(Unit(t, 4 * kRec), 0x00FFu);  // the end marker stays
    EXPECT_EQ(Unit(t, 5 * kRec), 0u);
}

TEST(InstanceTable, RecordsBeyondTheEndMarkerAreNeverRead)
{
    Table t = TableWith(2);
    PutKey(t, 3, L"Hidden");
    PutSlot(t, 3, kSel3, 0x1111);
    EXPECT_EQ(Store(t, L"Hidden", 3, 0x2222), -2);
    EXPECT_EQ(Check(t, L"Hidden").outcome, CheckOutcome::Claimed);  // claimed at the marker, not found behind it
    EXPECT_EQ(Key(t, 2), L"Hidden");
    EXPECT_EQ(Unit(t, 3 * kRec), 0x00FFu);
}

TEST(InstanceTable, FiveHundredRecordLimits)
{
    struct Case {
        const char* what;
        std::size_t inUse;
        bool marker;
        long freeAt;  // -1 for none
        CheckOutcome outcome;
        long claimedAt;  // -1: table unchanged
        long markerAt;   // -1: no marker afterwards
    };
    const Case cases[] = {
        {"marker in 498", 498, true, -1, CheckOutcome::Claimed, 498, 499},
        {"marker in 499", 499, true, -1, CheckOutcome::Failed, -1, 499},
        {"marker in 499, one free", 499, true, 10, CheckOutcome::Claimed, 10, 499},
        {"no marker, all in use", 500, false, -1, CheckOutcome::Failed, -1, -1},
        {"no marker, one free", 500, false, 250, CheckOutcome::Claimed, 250, -1},
    };
    for (const auto& c : cases) {
        Table t = TableWith(c.inUse, c.marker);
        if (c.freeAt >= 0) PutFree(t, static_cast<std::size_t>(c.freeAt));
        const Table before = t;
        EXPECT_EQ(Check(t, L"Newcomer").outcome, c.outcome) << c.what;
        if (c.claimedAt < 0) {
            EXPECT_EQ(t, before) << c.what;
        } else {
            EXPECT_EQ(Key(t, static_cast<std::size_t>(c.claimedAt)), L"Newcomer") << c.what;
        }
        long markerAt = -1;
        for (std::size_t i = 0; i < kAll && markerAt < 0; ++i)
            if (Unit(t, i * kRec) == 0x00FF) markerAt = static_cast<long>(i);
        EXPECT_EQ(markerAt, c.markerAt) << c.what;
    }
    // The last record is found like any other.
    Table full = TableWith(500, false);
    EXPECT_EQ(Check(full, L"K499").outcome, CheckOutcome::StoredInEmptySlot);
    EXPECT_EQ(Store(full, L"K499", 3, 0x1111), 0);
    EXPECT_EQ(Slot(full, 499, kSel3), 0x1111u);
    EXPECT_EQ(Store(full, L"K500", 3, 0x1111), 1);  // passed every record
}

TEST(InstanceTable, KeysThatCannotBeStored)
{
    struct Case {
        std::wstring key;
        CheckOutcome outcome;
    };
    const Case cases[] = {
        {std::wstring(519, L'x'), CheckOutcome::Claimed},
        {std::wstring(520, L'x'), CheckOutcome::Failed},
        {L"", CheckOutcome::Failed},               // would read as a free record
        {L"\u00FFPrinter", CheckOutcome::Failed},  // would read as the end marker
    };
    for (const auto& c : cases) {
        Table t = TableWith(1);
        const Table before = t;
        EXPECT_EQ(Check(t, c.key.c_str()).outcome, c.outcome) << c.key.size();
        if (c.outcome == CheckOutcome::Failed) {
            EXPECT_EQ(t, before) << c.key.size();
        } else {
            EXPECT_EQ(Key(t, 1), c.key);
            EXPECT_EQ(Unit(t, 1 * kRec + 2 * 519), 0u);  // terminator in the field's last unit
            EXPECT_EQ(Unit(t, 2 * kRec), 0x00FFu);
        }
    }
}

TEST(InstanceTable, KeysCompareWithoutRegardToCase)
{
    Table t = TableWith(0);
    EXPECT_EQ(Check(t, L"Bench \u00C9cole").outcome, CheckOutcome::Claimed);
    EXPECT_EQ(Check(t, L"BENCH \u00E9COLE").outcome, CheckOutcome::StoredOverStale);  // same record
    EXPECT_EQ(Check(t, L"Bench Ecole").outcome, CheckOutcome::Claimed);               // another one
    EXPECT_EQ(Key(t, 1), L"Bench Ecole");
}

TEST(InstanceTable, UnterminatedKeyMatchesNothing)
{
    Table t(kRec * 2);
    for (std::size_t i = 0; i < 520; ++i) PutUnit(t, 2 * i, L'A');  // fills the whole field
    PutEnd(t, 1);
    const Table before = t;
    const std::wstring key(520, L'A');  // equal to the field if it were read on into the reserved zeros
    EXPECT_EQ(Store(t, key.c_str(), 3, 0x1111), -2);
    Free(t, key.c_str(), 3);
    EXPECT_EQ(t, before);
}

TEST(InstanceTable, StoreWindowResults)
{
    Table t = TableWith(3);
    EXPECT_EQ(Store(t, L"K1", 3, 0x1111), 0);
    EXPECT_EQ(Slot(t, 1, kSel3), 0x1111u);
    EXPECT_EQ(Store(t, L"K1", 0, 0x2222), 0);
    EXPECT_EQ(Slot(t, 1, kSel0), 0x2222u);
    const Table before = t;
    EXPECT_EQ(Store(t, L"K1", 9, 0x2222), 0);  // found; no slot to store in
    EXPECT_EQ(t, before);
    EXPECT_EQ(Store(t, L"K9", 3, 0x1111), -2);
    EXPECT_EQ(Store(t, L"K9", 3, 0x1111, 2 * kRec), -1);  // the view cannot reach record 2
    EXPECT_EQ(t, before);
}

TEST(InstanceTable, ReleaseFreesOnlyItsOwnSlotAndOnlyWhenNoOtherSlotIsHeld)
{
    struct Case {
        const char* what;
        int selector;
        std::uint32_t owner;
        std::uint32_t sel12, sel0, sel3;
        bool freed;
        std::uint32_t after12, after0, after3;
    };
    const Case cases[] = {
        {"last holder", 3, 0x1111, 0, 0, 0x1111, true, 0, 0, 0},
        {"selector 0 still held", 3, 0x1111, 0, 0x2222, 0x1111, false, 0, 0x2222, 0},
        {"selector 1 still held", 3, 0x1111, 0x2222, 0, 0x1111, false, 0x2222, 0, 0},
        {"placeholder counts as held", 0, 0x2222, 0, 0x2222, 0xFFFFFFFF, false, 0, 0, 0xFFFFFFFF},
        {"own placeholder is released", 3, 0x1111, 0, 0, 0xFFFFFFFF, true, 0, 0, 0},
        {"another instance's window stays", 3, 0x1111, 0, 0, 0x2222, false, 0, 0, 0x2222},
        {"selector 2 is the last", 2, 0x2222, 0x2222, 0, 0, true, 0, 0, 0},
        {"slot already empty: not ours", 3, 0x1111, 0, 0, 0, false, 0, 0, 0},
        {"selector outside 0-3", 4, 0x1111, 0, 0, 0x1111, false, 0, 0, 0x1111},
        {"negative selector", -1, 0x1111, 0, 0, 0, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Table t = TableWith(3);
        PutSlot(t, 1, kSel12, c.sel12);
        PutSlot(t, 1, kSel0, c.sel0);
        PutSlot(t, 1, kSel3, c.sel3);
        Free(t, L"k1", c.selector, 0, c.owner);
        EXPECT_EQ(Unit(t, 1 * kRec) == 0, c.freed) << c.what;
        EXPECT_EQ(Slot(t, 1, kSel12), c.after12) << c.what;
        EXPECT_EQ(Slot(t, 1, kSel0), c.after0) << c.what;
        EXPECT_EQ(Slot(t, 1, kSel3), c.after3) << c.what;
        EXPECT_EQ(Key(t, 0), L"K0") << c.what;
        EXPECT_EQ(Key(t, 2), L"K2") << c.what;
    }
    // Not found, behind the end marker, or out of the view's reach: nothing changes.
    Table t = TableWith(2);
    PutKey(t, 3, L"Behind");
    PutSlot(t, 3, kSel3, 0x1111);
    const Table before = t;
    Free(t, L"Nobody", 3);
    Free(t, L"Behind", 3);
    Free(t, L"K1", 3, kRec);
    EXPECT_EQ(t, before);
}

TEST(InstanceTable, ReleasedRecordIsClaimedAgain)
{
    Table t = TableWith(0);
    EXPECT_EQ(Check(t, L"First").outcome, CheckOutcome::Claimed);
    EXPECT_EQ(Check(t, L"Second").outcome, CheckOutcome::Claimed);
    Free(t, L"FIRST", 3, 0, kValue);
    EXPECT_EQ(Unit(t, 0), 0u);
    EXPECT_EQ(Check(t, L"Third").outcome, CheckOutcome::Claimed);
    EXPECT_EQ(Key(t, 0), L"Third");
    EXPECT_EQ(Unit(t, 2 * kRec), 0x00FFu);
    EXPECT_EQ(Check(t, L"First").outcome, CheckOutcome::Claimed);  // gone: claimed anew at the end
    EXPECT_EQ(Key(t, 2), L"First");
}

TEST(InstanceTable, ViewsThatCannotReachTheRecord)
{
    Table t = TableWith(3, false);
    const Table before = t;
    EXPECT_EQ(Check(t, L"New", 3, 3 * kRec).outcome, CheckOutcome::Failed);
    Table marked = TableWith(2);
    const Table markedBefore = marked;
    // The marker in record 2 has to move into record 3, which a view of three records does not reach.
    EXPECT_EQ(Check(marked, L"New", 3, 3 * kRec).outcome, CheckOutcome::Failed);
    EXPECT_EQ(marked, markedBefore);
    EXPECT_EQ(Check(marked, L"New", 3, 4 * kRec).outcome, CheckOutcome::Claimed);
    EXPECT_EQ(t, before);
}

TEST(InstanceTable, KeyAndSlotChoice)
{
    EXPECT_STREQ(ChooseKey(L"Printer", L"USB001"), L"Printer");
    EXPECT_STREQ(ChooseKey(L"", L"USB001"), L"USB001");
    EXPECT_STREQ(ChooseKey(nullptr, L"USB001"), L"USB001");
    EXPECT_STREQ(ChooseKey(nullptr, nullptr), L"");
    EXPECT_EQ(SlotOffset(0), std::optional<std::size_t>(kSel0));
    EXPECT_EQ(SlotOffset(1), std::optional<std::size_t>(kSel12));
    EXPECT_EQ(SlotOffset(2), std::optional<std::size_t>(kSel12));
    EXPECT_EQ(SlotOffset(3), std::optional<std::size_t>(kSel3));
    EXPECT_FALSE(SlotOffset(4).has_value());
    EXPECT_FALSE(SlotOffset(-1).has_value());
}

// --- Real mappings, windows and printers of the prefix ---

namespace {

std::wstring UniqueMapName(const wchar_t* what)
{
    return std::wstring(L"QsUnitInstanceMap_") + what + L"_" + std::to_wstring(GetCurrentProcessId());
}

// A copy of a mapping's first records, read through a view of its own.
Table ReadMapping(HANDLE mapping, std::size_t records)
{
    Table t(records * kRec);
    UniqueMapView view(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, t.size()));
    if (view) std::memcpy(t.data(), view.get(), t.size());
    return t;
}

// A window of the tray frame's class (or of another class), as the map's live check knows them.
struct TestWindow {
    explicit TestWindow(const wchar_t* className = L"TrayIconWClass")
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"TrayIconWClass";
        RegisterClassW(&wc);  // once per process; later calls fail harmlessly
        hwnd = CreateWindowExW(0, className, L"map test", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~TestWindow()
    {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }
    HWND hwnd;
};

}  // namespace

TEST(InstanceMap, CreateMapFileStartsATableOnlyOnce)
{
    const std::wstring name = UniqueMapName(L"create");
    UniqueKernelHandle first(CreateMapFile(name.c_str()));
    ASSERT_TRUE(first);
    EXPECT_EQ(Unit(ReadMapping(first.get(), 1), 0), 0x00FFu);
    HWND other = nullptr;
    EXPECT_EQ(CheckMapPrinter(first.get(), L"Key A", 3, kSlotPlaceholder, &other), 0);

    UniqueKernelHandle second(CreateMapFile(name.c_str()));  // already there: handed out as it is
    ASSERT_TRUE(second);
    const Table seen = ReadMapping(second.get(), 2);
    EXPECT_EQ(Key(seen, 0), L"Key A");
    EXPECT_EQ(Unit(seen, kRec), 0x00FFu);

    first.reset();
    second.reset();
    UniqueKernelHandle gone(OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
    EXPECT_FALSE(gone);  // the last handle took the table with it

    UniqueKernelHandle event(CreateEventW(nullptr, FALSE, FALSE, UniqueMapName(L"event").c_str()));
    ASSERT_TRUE(event);
    EXPECT_EQ(CreateMapFile(UniqueMapName(L"event").c_str()), nullptr);  // the name belongs to an event
}

// A peer may have made the map smaller than the table: its records are found and claimed as far as it goes.
TEST(InstanceMap, MapSmallerThanTheTableIsUsedAsFarAsItGoes)
{
    const std::wstring name = UniqueMapName(L"short");
    UniqueKernelHandle mapping(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 3 * kRec, name.c_str()));
    ASSERT_TRUE(mapping);
    {
        UniqueMapView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 2));
        ASSERT_TRUE(view);
        static_cast<std::uint8_t*>(view.get())[0] = 0xFF;  // the end marker in record 0
    }
    HWND other = nullptr;
    EXPECT_EQ(CheckMapPrinter(mapping.get(), L"Key A", 3, kSlotPlaceholder, &other), 0);
    EXPECT_EQ(CheckMapPrinter(mapping.get(), L"Key B", 3, kSlotPlaceholder, &other), 0);
    // Record 2 holds the end marker now; claiming it would move the marker past the map's end.
    EXPECT_NE(CheckMapPrinter(mapping.get(), L"Key C", 3, kSlotPlaceholder, &other), 0);
    EXPECT_EQ(CheckMapPrinter(mapping.get(), L"Key B", 3, 0x1234, &other), 0) << "found again, slot taken over";
    const Table seen = ReadMapping(mapping.get(), 3);
    EXPECT_EQ(Key(seen, 0), L"Key A");
    EXPECT_EQ(Key(seen, 1), L"Key B");
    EXPECT_EQ(Unit(seen, 2 * kRec), 0x00FFu);
}

TEST(InstanceMap, CheckStoreAndReleaseWithRealWindows)
{
    const std::wstring name = UniqueMapName(L"windows");
    UniqueKernelHandle map(CreateMapFile(name.c_str()));
    ASSERT_TRUE(map);
    auto window = std::make_unique<TestWindow>();
    ASSERT_NE(window->hwnd, nullptr);

    HWND other = reinterpret_cast<HWND>(1);
    ASSERT_EQ(CheckMapPrinter(map.get(), L"Bench Real", 3, kSlotPlaceholder, &other), 0);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(Slot(ReadMapping(map.get(), 1), 0, kSel3), 0xFFFFFFFFu);
    ASSERT_EQ(SethWindowSub(L"Bench Real", L"USB001", window->hwnd, 3, name.c_str()), 0);
    EXPECT_EQ(Slot(ReadMapping(map.get(), 1), 0, kSel3), WindowToSlot(window->hwnd));

    EXPECT_EQ(CheckMapPrinter(map.get(), L"bench real", 3, kSlotPlaceholder, &other), 1);
    EXPECT_EQ(other, window->hwnd);
    EXPECT_EQ(CheckMapPrinter(map.get(), L"Bench Real", 7, kSlotPlaceholder, &other), 1);  // no slot
    EXPECT_EQ(other, nullptr);

    window.reset();  // the holder's window is gone: its slot is taken over
    EXPECT_EQ(CheckMapPrinter(map.get(), L"Bench Real", 3, kSlotPlaceholder, &other), 0);
    EXPECT_EQ(other, nullptr);

    // A port name is the key when the printer name is empty.
    EXPECT_EQ(CheckMapPrinter(map.get(), L"USB009", 3, kSlotPlaceholder, &other), 0);
    EXPECT_EQ(SethWindowSub(L"", L"USB009", nullptr, 3, name.c_str()), 0);
    ClearMapPrinter(map.get(), L"", L"USB009", 3, nullptr);
    ClearMapPrinter(map.get(), L"Bench Real", L"USB001", 3, nullptr);  // it holds the placeholder
    const Table after = ReadMapping(map.get(), 3);
    EXPECT_EQ(Unit(after, 0), 0u);
    EXPECT_EQ(Unit(after, kRec), 0u);
    EXPECT_EQ(Unit(after, 2 * kRec), 0x00FFu);

    EXPECT_EQ(SethWindowSub(L"Bench Real", L"", nullptr, 3, name.c_str()), -2);  // released
    EXPECT_EQ(SethWindowSub(L"Bench Real", L"", nullptr, 3, UniqueMapName(L"none").c_str()), -1);
    EXPECT_EQ(CheckMapPrinter(nullptr, L"Bench Real", 3, kSlotPlaceholder, &other), 2);
    ClearMapPrinter(nullptr, L"Bench Real", L"", 3, nullptr);  // nothing to release, no harm
}

TEST(InstanceMap, MultiExecuteCheckOpensTheMapAndHandsItOut)
{
    HWND other = nullptr;
    HANDLE handle = nullptr;
    EXPECT_EQ(MultiExecuteCheck(L"x", L"", 3, kSlotPlaceholder, nullptr, &handle), 2);
    EXPECT_EQ(MultiExecuteCheck(L"x", L"", 3, kSlotPlaceholder, &other, nullptr), 2);

    // No such printer: the default map, shared with any program running meanwhile, so the key is unique.
    const std::wstring key = L"Unit Nobody " + std::to_wstring(GetCurrentProcessId());
    ASSERT_EQ(MultiExecuteCheck(key.c_str(), L"", 3, kSlotPlaceholder, &other, &handle), 0);
    UniqueKernelHandle map(handle);
    ASSERT_TRUE(map);
    TestWindow window;
    EXPECT_EQ(SethWindow(key.c_str(), L"", window.hwnd, 3), 0);
    HANDLE again = nullptr;
    EXPECT_EQ(MultiExecuteCheck(key.c_str(), L"", 3, kSlotPlaceholder, &other, &again), 1);
    UniqueKernelHandle secondHandle(again);
    EXPECT_TRUE(secondHandle);
    EXPECT_EQ(other, window.hwnd);
    ClearMapPrinter(map.get(), key.c_str(), L"", 3, window.hwnd);
    EXPECT_EQ(SethWindow(key.c_str(), L"", window.hwnd, 3), -2);
}

TEST(InstanceMap, WindowHandlesTravelAsTheir32BitValue)
{
    TestWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    EXPECT_EQ(SlotToWindow(WindowToSlot(window.hwnd)), window.hwnd);
    EXPECT_TRUE(MapWindowIsLive(WindowToSlot(window.hwnd), 3));
    // A recycled handle of some other program's window is not a tray instance, except in other programs' slots.
    TestWindow stranger(L"STATIC");
    EXPECT_FALSE(MapWindowIsLive(WindowToSlot(stranger.hwnd), 3));
    EXPECT_TRUE(MapWindowIsLive(WindowToSlot(stranger.hwnd), 0));
    EXPECT_EQ(SlotToWindow(0), nullptr);
    EXPECT_EQ(SlotToWindow(0xFFFFFFFF), reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)));
    EXPECT_FALSE(MapWindowIsLive(0xFFFFFFFF, 3));
    EXPECT_FALSE(MapKeysEqual(L"a", nullptr));
}

TEST(InstanceMap, MapNameFromTheDriverOrTheDefault)
{
    using namespace testenv;
    ASSERT_TRUE(InstallTestDriver(
        {L"QS Map Driver", L"QSMAPDRV", L"1234", L"", "REGENTER=1,\"MapFileName\",\"QsBenchMap\"\r\n"}));
    ASSERT_TRUE(AddTestPrinter(L"QS Map Printer", L"USB031", L"QS Map Driver"));
    ASSERT_TRUE(AddTestPrinter(L"QS Plain Printer", L"USB032"));

    wchar_t name[260];
    EXPECT_EQ(GetMapFileName(L"QS Map Printer", name), 10);
    EXPECT_STREQ(name, L"QsBenchMap");
    EXPECT_EQ(GetDriverMapFileName(L"QS Map Printer", name, 11), 1);
    EXPECT_EQ(GetDriverMapFileName(L"QS Map Printer", name, 10), 0);  // does not fit
    EXPECT_EQ(GetMapFileName(L"QS Plain Printer", name), 16);         // the driver names none
    EXPECT_STREQ(name, L"OrvV5MapFile_Ink");
    EXPECT_EQ(GetMapFileName(L"USB031", name), 16);  // a port: no printer of that name
    EXPECT_STREQ(name, L"OrvV5MapFile_Ink");
    EXPECT_EQ(GetMapFileName(L"", name), 16);
    EXPECT_EQ(GetMapFileName(L"QS Map Printer", nullptr), 0);
    EXPECT_EQ(GetDriverMapFileName(nullptr, name, 260), 0);
    EXPECT_EQ(GetDriverMapFileName(L"", name, 260), 0);
    EXPECT_EQ(GetDriverMapFileName(L"QS Map Printer", nullptr, 260), 0);
    EXPECT_EQ(GetDriverMapFileName(L"QS Map Printer", name, 0), 0);
    EXPECT_EQ(GetDriverMapFileName(L"QS Map Printer", name, -5), 0);

    // Each of these names is the answer about the printer's driver: the spooler and the setup data answered.
    for (const wchar_t* key : {L"QS Map Printer", L"QS Plain Printer", L"USB031", L""}) {
        MapNameOrigin origin = MapNameOrigin::Unanswered;
        EXPECT_GT(GetMapFileName(key, name, &origin), 0) << testenv::Narrow(key);
        EXPECT_EQ(origin, MapNameOrigin::Answered) << testenv::Narrow(key);
    }
    EXPECT_EQ(GetMapFileName(L"QS Map Printer", name, nullptr), 0);

    DeleteTestPrinter(L"QS Map Printer");
    DeleteTestPrinter(L"QS Plain Printer");
}

namespace {

// The moved printer's setup file, held without sharing at the first read of it and let go at the next.
std::wstring g_heldSetupFile;
HANDLE g_heldSetup = INVALID_HANDLE_VALUE;

void HoldSetupFileOnce(int stage)
{
    if (stage != 1) return;
    if (g_heldSetup == INVALID_HANDLE_VALUE) {
        g_heldSetup = CreateFileW(g_heldSetupFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    } else {
        CloseHandle(g_heldSetup);
        g_heldSetupFile.clear();
    }
}

// The held-map driver's setup file taken away at its first read, and the printer moved to a third driver meanwhile.
constexpr const wchar_t* kKeptMapPrinter = L"QS Kept Map Printer";
bool g_movedAgain = false;

void MoveAgainOnce(int stage)
{
    if (stage != 1 || g_movedAgain) return;
    g_movedAgain = true;
    DeleteFileW(g_heldSetupFile.c_str());
    testenv::DeleteTestPrinter(kKeptMapPrinter);
    (void)testenv::AddTestPrinter(kKeptMapPrinter, L"USB033", L"QS Third Map Driver");
}

}  // namespace

// Within one start the map name comes from the driver record the start read first, not from another look at the
// printer; and from the driver whose setup data was found, also when the printer's driver changed in between.
TEST(InstanceMap, WithinAStartTheMapNameIsOfTheDriverWhoseSetupDataWasFound)
{
    using namespace testenv;
    ASSERT_TRUE(InstallTestDriver(
        {L"QS Map Driver", L"QSMAPDRV", L"1234", L"", "REGENTER=1,\"MapFileName\",\"QsBenchMap\"\r\n"}));
    ASSERT_TRUE(InstallTestDriver(
        {L"QS Moved Map Driver", L"QSMAPMOV", L"1234", L"", "REGENTER=1,\"MapFileName\",\"QsMovedMap\"\r\n"}));
    ASSERT_TRUE(InstallTestDriver({L"QS Held Map Driver", L"QSMAPHLD", L"1234", L"", ""}));
    ASSERT_TRUE(InstallTestDriver(
        {L"QS Third Map Driver", L"QSMAPTHR", L"1234", L"", "REGENTER=1,\"MapFileName\",\"QsThirdMap\"\r\n"}));
    constexpr const wchar_t* kPrinter = kKeptMapPrinter;
    TestPrinter printer(kPrinter);
    // As a start does: the printer's record kept under the map driver; then the printer moves to `driver` before
    // the duplicate check finds its setup data.
    const auto keepThenMove = [&printer, kPrinter](const wchar_t* driver) {
        DeleteTestPrinter(kPrinter);
        if (!printer.Add(L"USB033", L"QS Map Driver")) return false;
        KeepPrinterDriverRecord(kPrinter);
        DeleteTestPrinter(kPrinter);
        return printer.Add(L"USB033", driver);
    };
    wchar_t name[260];
    // The map name asked from a cold cache, with a hook at the setup file's reads.
    const auto askWith = [&name, kPrinter](void (*hook)(int), MapNameOrigin* origin) {
        ClearSetupDataCache();
        SetSetupDataReadHookForTests(hook);
        const int length = GetMapFileName(kPrinter, name, origin);
        SetSetupDataReadHookForTests(nullptr);
        return length;
    };
    {
        const SetupDataOperation start;
        ASSERT_TRUE(keepThenMove(L"QS Moved Map Driver"));
        MapNameOrigin origin = MapNameOrigin::Unanswered;
        EXPECT_EQ(GetMapFileName(kPrinter, name, &origin), 10);
        EXPECT_STREQ(name, L"QsMovedMap");
        EXPECT_EQ(origin, MapNameOrigin::Answered);
        // Once found, the printer is not asked again within the start.
        DeleteTestPrinter(kPrinter);
        EXPECT_EQ(GetDriverMapFileName(kPrinter, name, 260), 1);
        EXPECT_STREQ(name, L"QsMovedMap");
    }
    // Outside a start the spooler is asked: the printer is gone, so the default map is the answer.
    MapNameOrigin origin = MapNameOrigin::Unanswered;
    EXPECT_EQ(GetMapFileName(kPrinter, name, &origin), 16);
    EXPECT_STREQ(name, L"OrvV5MapFile_Ink");
    EXPECT_EQ(origin, MapNameOrigin::Answered);

    // The moved-to driver's file held by its update at the first question, and read at the second: what the
    // second says is the answer, a driver without a map name of its own gives the default, as answered.
    {
        const SetupDataOperation start;
        ASSERT_TRUE(keepThenMove(L"QS Held Map Driver"));  // names no map
        // Files written moments ago answer nothing for certain yet: the held-map driver's may be new.
        Sleep(static_cast<DWORD>(kTimestampResolution / 10000) + 200);
        g_heldSetupFile = DriverDirectory() + L"\\QSMAPHLD.INF";
        g_heldSetup = INVALID_HANDLE_VALUE;
        MapNameOrigin moved = MapNameOrigin::Unanswered;
        EXPECT_EQ(askWith(HoldSetupFileOnce, &moved), 16);
        EXPECT_NE(g_heldSetup, INVALID_HANDLE_VALUE);  // the first read met the held file
        EXPECT_TRUE(g_heldSetupFile.empty());          // and the second read let it go
        EXPECT_STREQ(name, L"OrvV5MapFile_Ink");
        EXPECT_EQ(moved, MapNameOrigin::Answered);
        if (!g_heldSetupFile.empty() && g_heldSetup != INVALID_HANDLE_VALUE) CloseHandle(g_heldSetup);
    }

    // Moved twice while the map name is asked: the second driver's file is gone at its read, and by the next
    // question the printer has a third driver. No map name belongs to one driver, so none is taken as answered.
    {
        const SetupDataOperation start;
        ASSERT_TRUE(keepThenMove(L"QS Held Map Driver"));
        g_heldSetupFile = DriverDirectory() + L"\\QSMAPHLD.INF";
        g_movedAgain = false;
        MapNameOrigin twice = MapNameOrigin::Answered;
        EXPECT_EQ(askWith(MoveAgainOnce, &twice), 16);
        EXPECT_TRUE(g_movedAgain);
        EXPECT_EQ(twice, MapNameOrigin::Unanswered);
    }
    ASSERT_TRUE(InstallTestDriver({L"QS Held Map Driver", L"QSMAPHLD", L"1234", L"", ""}));  // its file back
}
