// Where an owner-drawn item puts its picture, shield and caption, at 96 DPI and on a high-DPI screen.
#include <gtest/gtest.h>

#include <array>

#include "frame/item_layout.h"

namespace {

struct Case {
    int dpi;
    bool rtl;
    int pictureWidth, pictureHeight;
    ItemBox picture;
    ItemBox shield;
    int captionX;
};

}  // namespace

TEST(ItemLayout, PictureShieldAndCaptionScaleWithTheScreen)
{
    const ItemBox item = {100, 50, 300, 69};  // 19 high at 96 DPI
    const ItemBox tall = {100, 50, 400, 78};  // 28 high at 144 DPI
    const Case cases[] = {
        // 96 DPI: the plain pixel rules. Caption 30 from the leading edge without a picture, w + 14 with one.
        {96, false, 0, 0, {}, {}, 130},
        {96, false, 16, 16, {104, 51, 120, 67}, {109, 56, 121, 68}, 130},
        {96, false, 24, 16, {104, 51, 128, 67}, {109, 56, 129, 68}, 138},
        {96, true, 16, 16, {280, 51, 296, 67}, {285, 56, 297, 68}, 270},
        {96, true, 0, 0, {}, {}, 270},
        // 144 DPI: every length 1.5 times, the picture drawn 24 x 24.
        {144, false, 0, 0, {}, {}, 145},
        {144, false, 16, 16, {106, 52, 130, 76}, {114, 60, 132, 78}, 145},
        {144, true, 16, 16, {370, 52, 394, 76}, {378, 60, 396, 78}, 355},
        // A DPI the system did not report counts as 96.
        {0, false, 16, 16, {104, 51, 120, 67}, {109, 56, 121, 68}, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << (c.rtl ? " rtl " : " ltr ") << c.pictureWidth);
        const ItemBox& box = c.dpi == 144 ? tall : item;
        const ItemLayout layout = LayOutItem(box, c.pictureWidth, c.pictureHeight, c.dpi, c.rtl);
        EXPECT_EQ(layout.hasPicture, c.pictureWidth != 0);
        EXPECT_EQ(layout.captionX, c.captionX);
        if (!layout.hasPicture) continue;
        const ItemBox shield = ShieldOver(layout.picture, c.dpi);
        EXPECT_EQ((std::array{layout.picture.left, layout.picture.top, layout.picture.right, layout.picture.bottom}),
                  (std::array{c.picture.left, c.picture.top, c.picture.right, c.picture.bottom}));
        EXPECT_EQ((std::array{shield.left, shield.top, shield.right, shield.bottom}),
                  (std::array{c.shield.left, c.shield.top, c.shield.right, c.shield.bottom}));
    }
}

TEST(ItemLayout, ItemsAreWideEnoughForTheirCaption)
{
    struct Width {
        int check, defaultFont, menuFont, pictureWidth, dpi, expected;
    };
    const Width cases[] = {
        {13, 80, 45, 16, 96, 93},  // the default font's caption is wider: check mark plus that caption
        {13, 30, 45, 16, 96, 85},  // otherwise 30 + caption + 10 after it
        {13, 30, 45, 24, 96, 93},  // a wider picture pushes the caption on
        {13, 30, 45, 0, 96, 85},
        {19, 62, 68, 16, 144, 128},  // 144 DPI: 45 + 68 + 15, where the default font stayed small
    };
    for (const Width& w : cases)
        EXPECT_EQ(ItemWidth(w.check, w.defaultFont, w.menuFont, w.pictureWidth, w.pictureWidth ? 16 : 0, w.dpi),
                  w.expected)
            << w.pictureWidth << " " << w.dpi;
}

TEST(ItemLayout, CentringAndRounding)
{
    EXPECT_EQ(CaptionTop({0, 10, 100, 29}, 16), 11);  // 3 spare pixels: 1 above
    EXPECT_EQ(CaptionTop({0, 10, 100, 20}, 16), 7);   // taller than the item: it sticks out on both sides
    EXPECT_EQ(ScaleToDpi(5, 144), 8);                 // 7.5 rounds up
    EXPECT_EQ(ScaleToDpi(4, 120), 5);
    EXPECT_EQ(ScaleToDpi(20, 192), 40);
}
