// The frame's extra menu items in this process: the data that screen readers read, and the owner-draw
// handlers' answers for items outside the extra-item table.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <algorithm>
#include <vector>

#include "base/unique_handle.h"
#include "frame/main_frame.h"
#include "support/popup_probe.h"
#include "support/printers.h"

using namespace testenv;

namespace {

constexpr const wchar_t* kPrinter = L"Bench Popup Items";
constexpr const wchar_t* kDriver = L"QS Popup Items";

// A 32-bit DIB section of known pixels to draw into.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill) : m_dc(CreateCompatibleDC(nullptr))
    {
        const BITMAPINFO info = TopDownBitmapInfo(width, height);
        void* bits = nullptr;
        m_bitmap.reset(CreateDIBSection(m_dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        // A new memory DC holds a 1x1 monochrome bitmap, so nothing useful can be drawn until the
        // section is selected. The bitmap it replaces is kept for the destructor.
        m_old = SelectObject(m_dc.get(), m_bitmap.get());
        m_bits = static_cast<DWORD*>(bits);
        m_count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        const RECT all = {0, 0, width, height};
        const UniqueGdiObject brush(CreateSolidBrush(fill));
        FillRect(m_dc.get(), &all, static_cast<HBRUSH>(brush.get()));
        // GDI may batch drawing calls; flushing makes sure the fill has reached the section's
        // memory before that is read directly.
        GdiFlush();
    }
    // Runs before the members are destroyed: a bitmap cannot be deleted while it is selected into
    // a DC, so the old one goes back first.
    ~Canvas() { SelectObject(m_dc.get(), m_old); }
    HDC Dc() const { return m_dc.get(); }
    // Returns a copy, so a snapshot taken before a draw call stays unchanged and can be compared
    // with one taken after it.
    std::vector<DWORD> Pixels() const
    {
        GdiFlush();
        return std::vector<DWORD>(m_bits, m_bits + m_count);
    }

private:
    UniqueDc m_dc;
    UniqueGdiObject m_bitmap;
    HGDIOBJ m_old = nullptr;
    // Points into the section's own memory and is valid only while m_bitmap lives; it is never
    // freed separately.
    DWORD* m_bits = nullptr;
    std::size_t m_count = 0;
};

}  // namespace

TEST(ExMenuItems, ItemDataBeginsWithTheScreenReaderBlock)
{
    ASSERT_TRUE(InstallPopupDriver({kDriver, L"QSPOPITM", kPopupLibrary, "",
                                    MenuValue("920", "C:\\Kit\\a.exe") + MenuValue("931", "C:\\Kit\\b.exe")}));
    ASSERT_TRUE(AddTestPrinter(kPrinter, L"USB033", kDriver));
    {
        CMainFrame frame;
        ASSERT_TRUE(CopyBounded(frame.m_szPrinterName, kPrinter));
        ASSERT_TRUE(CopyBounded(frame.m_szDriverName, kDriver));
        frame.m_hResDll.reset(
            LoadLibraryExW((DriverDirectory() + L"\\" + kPopupLibrary).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_TRUE(frame.m_hResDll);
        frame.m_hBmpDll = frame.m_hResDll.get();
        // Declared after the frame, so the menu is destroyed first, while the table entries its
        // item data points to still exist.
        const UniqueMenu popup(CreatePopupMenu());
        ASSERT_TRUE(frame.AddExMenu(popup.get()));
        EXPECT_EQ(GetMenuItemCount(popup.get()), 3);  // the separator and the two items

        for (UINT id : {920u, 931u}) {
            MENUITEMINFOW info = {};
            info.cbSize = sizeof info;
            info.fMask = MIIM_DATA | MIIM_FTYPE;
            ASSERT_TRUE(GetMenuItemInfoW(popup.get(), id, FALSE, &info));
            EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
            // Screen readers treat the item data of an owner-drawn menu item as a pointer to this
            // structure, so the block has to sit at the very start of whatever the frame stores
            // there.
            const auto* block = reinterpret_cast<const MSAAMENUINFO*>(info.dwItemData);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(block->dwMSAASignature, static_cast<DWORD>(MSAA_MENU_SIG));
            const std::wstring caption = L"Item " + std::to_wstring(id);
            EXPECT_EQ(std::wstring(block->pszWText), caption);
            // The length leaves out the terminator: "Item 920" counts 8.
            EXPECT_EQ(block->cchWText, caption.size());
            // Compares addresses, not text: the block points at the table entry's own buffer, so
            // the caption exists once and the entry must outlive the menu.
            EXPECT_EQ(block->pszWText, frame.ExMenuItemById(id)->m_szText);
        }
    }
    DeleteTestPrinter(kPrinter);
}

TEST(ExMenuItems, MeasureAndDrawLeaveItemsOutsideTheTableAlone)
{
    CMainFrame frame;
    ASSERT_TRUE(CopyBounded(frame.ExMenuItemById(920)->m_szText, L"Item 920"));
    const COLORREF fill = RGB(1, 2, 3);
    for (UINT id : {900u, 901u, 919u, 999u, 1000u}) {
        SCOPED_TRACE(id);
        // 1234 and 5678 are arbitrary sizes that no real measurement is expected to give, so any
        // write by the handler shows.
        MEASUREITEMSTRUCT measure = {ODT_MENU, 0, id, 1234, 5678, 0};
        frame.OnMeasureItem(0, &measure);
        EXPECT_EQ(measure.itemWidth, 1234u);
        EXPECT_EQ(measure.itemHeight, 5678u);

        Canvas canvas(120, 24, fill);
        const std::vector<DWORD> before = canvas.Pixels();
        // The selected state is used because a highlight would change the background and could not
        // go unnoticed.
        DRAWITEMSTRUCT draw = {ODT_MENU, 0, id, ODA_DRAWENTIRE, ODS_SELECTED, nullptr, canvas.Dc(), {0, 0, 120, 24}, 0};
        frame.OnDrawItem(0, &draw);
        EXPECT_EQ(canvas.Pixels(), before);
    }
    // Null structures must be tolerated; the test passes here simply by returning from both calls.
    frame.OnMeasureItem(0, nullptr);
    frame.OnDrawItem(0, nullptr);

    // The same calls for an item of the table do measure and paint.
    MEASUREITEMSTRUCT measure = {ODT_MENU, 0, 920, 1234, 5678, 0};
    frame.OnMeasureItem(0, &measure);
    EXPECT_EQ(measure.itemHeight, static_cast<UINT>(GetSystemMetrics(SM_CYMENU)));
    EXPECT_GT(measure.itemWidth, static_cast<UINT>(GetSystemMetrics(SM_CXMENUCHECK)));
    Canvas canvas(120, 24, fill);
    const std::vector<DWORD> before = canvas.Pixels();
    DRAWITEMSTRUCT draw = {ODT_MENU, 0, 920, ODA_DRAWENTIRE, 0, nullptr, canvas.Dc(), {0, 0, 120, 24}, 0};
    frame.OnDrawItem(0, &draw);
    EXPECT_NE(canvas.Pixels(), before);
}

// A menu loop makes what measuring and drawing need once; the items come out the same size and the same pixels
// as when each is measured and drawn on its own.
TEST(ExMenuItems, AMenuLoopMeasuresAndDrawsAsSingleItemsDo)
{
    CMainFrame frame;
    ExMenuItem& item = *frame.ExMenuItemById(920);
    ASSERT_TRUE(CopyBounded(item.m_szText, L"Head Cleaning"));
    {
        // A picture of two colours, so a shifted or missing copy shows.
        Canvas picture(16, 16, RGB(200, 30, 30));
        const RECT half = {0, 0, 8, 16};
        FillRect(picture.Dc(), &half, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const UniqueDc screen(CreateCompatibleDC(nullptr));
        // The item gets a 32-bit bitmap of its own, filled by copying, because the canvas deletes
        // its section at the end of this block.
        item.m_hBitmap.reset(CreateBitmap(16, 16, 1, 32, nullptr));
        const HGDIOBJ old = SelectObject(screen.get(), item.m_hBitmap.get());
        BitBlt(screen.get(), 0, 0, 16, 16, picture.Dc(), 0, 0, SRCCOPY);
        // A bitmap can be selected into only one DC at a time, so it is released here before the
        // frame draws with it.
        SelectObject(screen.get(), old);
    }
    struct Result {
        UINT width, height;
        std::vector<DWORD> normal, selected;
    };
    // Measures item 920 once, then draws it unselected and selected, each on a fresh canvas, so no
    // pixels carry over between states or runs.
    const auto measureAndDraw = [&frame] {
        Result result = {};
        MEASUREITEMSTRUCT measure = {ODT_MENU, 0, 920, 0, 0, 0};
        frame.OnMeasureItem(0, &measure);
        result.width = measure.itemWidth;
        result.height = measure.itemHeight;
        for (UINT state : {0u, static_cast<UINT>(ODS_SELECTED)}) {
            Canvas canvas(160, 24, RGB(1, 2, 3));
            DRAWITEMSTRUCT draw = {ODT_MENU, 0, 920, ODA_DRAWENTIRE, state, nullptr, canvas.Dc(), {0, 0, 160, 24}, 0};
            frame.OnDrawItem(0, &draw);
            (state == 0 ? result.normal : result.selected) = canvas.Pixels();
        }
        return result;
    };
    // Taken before any menu loop has run, this is the reference that the results inside and after
    // the loop must equal.
    const Result single = measureAndDraw();
    frame.OnEnterMenuLoop();
    ASSERT_TRUE(frame.m_hMeasureIc && frame.m_hMenuFontIc && frame.m_hPictureDc);
    EXPECT_EQ(frame.m_nMenuItemHeight, GetSystemMetrics(SM_CYMENU));
    const Result inLoop = measureAndDraw();
    {
        // The loop's own metrics are what its items are measured with, not a fresh question per item.
        const int checkWidth = frame.m_nMenuCheckWidth;
        // With 200 added to the cached width, a handler that asked the system again would return
        // the old width and fail the check below. The true value is put back before the loop ends.
        frame.m_nMenuCheckWidth = checkWidth + 200;
        MEASUREITEMSTRUCT wider = {ODT_MENU, 0, 920, 0, 0, 0};
        frame.OnMeasureItem(0, &wider);
        EXPECT_GT(wider.itemWidth, inLoop.width);
        frame.m_nMenuCheckWidth = checkWidth;
    }
    frame.OnExitMenuLoop();
    // Leaving the loop has to drop every cached object and zero the height, so that the next
    // measurement works on its own again.
    EXPECT_FALSE(frame.m_hMeasureIc || frame.m_hMenuFontIc || frame.m_hPictureDc || frame.m_hMenuFont);
    EXPECT_EQ(frame.m_nMenuItemHeight, 0);
    const Result after = measureAndDraw();
    for (const Result* other : {&inLoop, &after}) {
        EXPECT_EQ(other->width, single.width);
        EXPECT_EQ(other->height, single.height);
        EXPECT_TRUE(other->normal == single.normal);
        EXPECT_TRUE(other->selected == single.selected);
    }
    // The item has to be wider than its 16-pixel picture alone, which leaves room for the caption.
    EXPECT_GT(single.width, 16u);
    // The picture is there: its black and red halves.
    const auto has = [](const std::vector<DWORD>& pixels, DWORD colour) {
        return std::find(pixels.begin(), pixels.end(), colour) != pixels.end();
    };
    EXPECT_TRUE(has(single.normal, 0x000000u));
    // Pixels in the section are 0x00RRGGBB, the reverse of COLORREF: RGB(200, 30, 30) is 0xC8,
    // 0x1E, 0x1E and reads back as 0xC81E1E.
    EXPECT_TRUE(has(single.normal, 0xC81E1Eu));
    EXPECT_NE(single.normal, single.selected);

    // Laid out right to left, the loop draws the mirrored item exactly as a single drawing does.
    frame.m_fRtlMenu = 1;
    const Result rtlSingle = measureAndDraw();
    frame.OnEnterMenuLoop();
    const Result rtlInLoop = measureAndDraw();
    frame.OnExitMenuLoop();
    EXPECT_TRUE(rtlInLoop.normal == rtlSingle.normal);
    EXPECT_TRUE(rtlInLoop.selected == rtlSingle.selected);
    // Guards against a flag that is ignored: without this, two identical left-to-right images
    // would also satisfy the checks above.
    EXPECT_TRUE(rtlSingle.normal != single.normal);
}
