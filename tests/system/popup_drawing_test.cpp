// The owner-drawn extra items as the user sees them, read from the screen with the popup open.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "config/printer_records.h"
#include "support/paths.h"
#include "support/popup_probe.h"
#include "support/printers.h"
#include "support/process.h"
#include "support/program_log.h"

using namespace testenv;

namespace {

constexpr const wchar_t* kPrinter = L"Bench Popup Drawing";
constexpr const wchar_t* kDriver = L"QS Popup Draw";
constexpr POINT kClickAt = {400, 100};  // room on both sides: a right-to-left menu opens to the left

// The extra items from the bottom of the menu up: the picture's colour and size (0: none) and the caption's
// offset from the item's leading edge, at 96 DPI and at 144 DPI, where the whole layout is 1.5 times as large.
struct DrawnItem {
    COLORREF picture;
    int pictureWidth[2];
    int pictureHeight[2];
    int captionOffset[2];
};
constexpr DrawnItem kItems[] = {
    {kSquarePictureColour, {16, 24}, {16, 24}, {30, 45}},  // 931: 16 x 16
    {kWidePictureColour, {24, 36}, {16, 24}, {38, 57}},    // 930: 24 x 16, the driver-update item
    {CLR_INVALID, {0, 0}, {0, 0}, {30, 45}},               // 920: no picture
};
constexpr int kInset[2] = {4, 6};  // the item's leading edge to the picture

struct Drawing {
    bool rtl;
    DWORD dpi;
    int Scale() const { return dpi == 96 ? 0 : 1; }
};

class PopupDrawing : public ::testing::TestWithParam<Drawing> {
protected:
    void SetUp() override
    {
        EnableLog();
        ResetLog();
        DeleteRegTree(kRecordsByPrinterKey);
    }
    void TearDown() override
    {
        DeleteTestPrinter(kPrinter);
        DeleteRegTree(kRecordsByPrinterKey);
    }
};

// Where the caption's pixels are: everything in the item that is neither background nor picture.
RECT CaptionBounds(const ScreenImage& image, const RECT& item, const RECT& picture, bool rtl, COLORREF background)
{
    RECT within = item;
    if (!IsEmptyArea(picture)) (rtl ? within.right : within.left) = rtl ? picture.left : picture.right;
    return image.BoundsOfOthers(within, background, background);
}

}  // namespace

TEST_P(PopupDrawing, PicturesAndCaptionsSitAtTheirOffsetsInTheSelectionColours)
{
    const bool rtl = GetParam().rtl;
    const int scale = GetParam().Scale();
    const ScreenDpi screen(GetParam().dpi);
    // 930 spells the driver-update program in mixed case: still drawn as the driver-update item. 920's
    // command names it too, but an item without a picture never carries the shield.
    ASSERT_TRUE(InstallPopupDriver({kDriver, L"QSPOPDRW", rtl ? kPopupLibraryRtl : kPopupLibrary,
                                    DriverValue("DriverUpdateName", "DRIVERDIR+\"\\QSUPD.EXE\""),
                                    MenuValue("920", "C:\\x\\QSUPD.EXE /nopicture") +
                                        MenuValue("930", "%sQsUpd.exe /silent") + MenuValue("931", "C:\\x\\two.exe")}));
    ASSERT_TRUE(AddTestPrinter(kPrinter, L"USB031", kDriver));
    Process program;
    HWND frame = StartRunningInstance(program, L"/P \"Bench Popup Drawing\"");
    ASSERT_NE(frame, nullptr);
    std::string reading;
    ASSERT_TRUE(FindLogValue(program.Id(), "RtlReading", &reading));
    EXPECT_EQ(reading, rtl ? "TRUE" : "FALSE");

    MenuGuard guard(program.Id(), frame);
    RightClickIcon(frame, kClickAt);
    HWND menu = WaitForMenuWindow(program.Id(), 5000);
    ASSERT_NE(menu, nullptr);
    RECT selected = {};
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    const COLORREF menuBackground = GetSysColor(COLOR_MENU);
    RECT previous = {};
    // Menu items are as high as the system's menu line, which grows with the DPI.
    const int lineAt96 = GetSystemMetrics(SM_CYMENU);  // this test program started at 96 DPI
    bool saved = false;
    for (const DrawnItem& item : kItems) {
        const int pictureWidth = item.pictureWidth[scale];
        const int pictureHeight = item.pictureHeight[scale];
        SCOPED_TRACE(pictureWidth);
        ASSERT_TRUE(MoveSelection(menu, VK_UP, &selected));
        const ScreenImage image(WindowArea(menu));
        if (!saved) {
            // For the eye: the menu as drawn, under the build folder.
            const std::wstring name =
                std::wstring(L"popup-") + std::to_wstring(GetParam().dpi) + L"dpi-" + (rtl ? L"rtl" : L"ltr") + L".bmp";
            saved = image.Save(BuildPath(name));
            EXPECT_TRUE(saved);
        }

        // The whole item is filled with the highlight; the caption is written in the highlight's text colour.
        const LONG width = selected.right - selected.left;
        const LONG height = selected.bottom - selected.top;
        EXPECT_EQ(image.Count({selected.left, selected.top, selected.right, selected.top + 1}, highlight), width);
        EXPECT_EQ(image.Count({selected.left, selected.bottom - 1, selected.right, selected.bottom}, highlight), width);
        EXPECT_EQ(image.Count({selected.left, selected.top, selected.left + 1, selected.bottom}, highlight), height);
        EXPECT_EQ(image.Count({selected.right - 1, selected.top, selected.right, selected.bottom}, highlight), height);
        if (scale == 0)
            EXPECT_EQ(height, lineAt96);
        else
            EXPECT_NEAR(height, lineAt96 * 3 / 2.0, 1.0);
        const RECT picture = pictureWidth != 0 ? image.BoundsOf(selected, item.picture) : RECT{};
        if (pictureWidth != 0) {
            EXPECT_EQ(picture.right - picture.left, pictureWidth);
            EXPECT_EQ(picture.bottom - picture.top, pictureHeight);
            EXPECT_EQ(picture.top - selected.top, (height - pictureHeight) / 2);
            if (rtl)
                EXPECT_EQ(selected.right - picture.right, kInset[scale]);
            else
                EXPECT_EQ(picture.left - selected.left, kInset[scale]);
        }
        const RECT caption = CaptionBounds(image, selected, picture, rtl, highlight);
        ASSERT_FALSE(IsEmptyArea(caption));
        EXPECT_GT(image.Count(caption, highlightText), 0);
        // The reference point is exact; the glyphs' own side bearing adds a pixel or two.
        const int offset = rtl ? selected.right - caption.right : caption.left - selected.left;
        EXPECT_GE(offset, item.captionOffset[scale]);
        EXPECT_LE(offset, item.captionOffset[scale] + 2);

        // The item selected before is drawn again in the menu's colours.
        if (!IsEmptyArea(previous)) {
            EXPECT_EQ(image.Count(previous, highlight), 0);
            EXPECT_GT(image.Count(previous, menuBackground), 0);
        }
        previous = selected;
    }

    // Above the extra items: the monitoring preferences, then the printer's name, each a line of its own with
    // its caption, also when laid out right to left.
    for (int fixed = 0; fixed < 2; ++fixed) {
        SCOPED_TRACE(fixed);
        ASSERT_TRUE(MoveSelection(menu, VK_UP, &selected));
        EXPECT_LE(selected.bottom, previous.top);  // not wrapped round to the bottom
        EXPECT_GE((selected.bottom - selected.top) * 3, lineAt96 * (scale == 0 ? 2 : 3));
        const ScreenImage image(WindowArea(menu));
        EXPECT_GT(image.Count(selected, highlightText), 0);
        previous = selected;
    }
    PostMenuKey(menu, VK_ESCAPE);
    EXPECT_TRUE(WaitForNoMenuWindow(program.Id(), 3000));

    // The driver-update item (930) carries the shield; Wine's stock-icon query answers S_OK without an icon.
    const auto log = LogTextsOf(program.Id());
    const auto has = [&log](const std::string& line) { return std::count(log.begin(), log.end(), line) > 0; };
    EXPECT_TRUE(has("DriverUpdateMenuDrawn"));
    EXPECT_TRUE(has("Qv_SHGetStockSmallIconInfo"));
    EXPECT_TRUE(has("Success hRes == S_OK"));
    EXPECT_TRUE(has("hiconShield : 0"));
    EXPECT_TRUE(has("bDraw : 0"));
    EXPECT_FALSE(has("Error hRes"));
    EXPECT_FALSE(has("GDI Error"));
    std::string module;
    ASSERT_TRUE(FindLogValue(program.Id(), "pShStockIconInfo", &module));
    EXPECT_NE(module, "0");
    // Only items with a picture ask whether they start the driver update.
    EXPECT_FALSE(has("CMainFrame::IsDriverUpdateMenu : csValue : C:\\x\\QSUPD.EXE /nopicture"));
    EXPECT_TRUE(has("CMainFrame::IsDriverUpdateMenu : csValue : C:\\x\\two.exe"));
}

INSTANTIATE_TEST_SUITE_P(Screens, PopupDrawing,
                         ::testing::Values(Drawing{false, 96}, Drawing{true, 96}, Drawing{false, 144},
                                           Drawing{true, 144}),
                         [](const ::testing::TestParamInfo<Drawing>& param) {
                             return std::string(param.param.rtl ? "RightToLeft" : "LeftToRight") + "At" +
                                    std::to_string(param.param.dpi) + "Dpi";
                         });
