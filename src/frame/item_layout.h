#pragma once
// Where an owner-drawn extra item puts its picture, shield and caption, free of drawing calls. The pixel
// constants hold at 96 DPI; at any other DPI every length of the item scales with it, the picture included,
// so the item looks the same on a high-DPI screen, only larger.

struct ItemBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
};

struct ItemLayout {
    bool hasPicture = false;
    ItemBox picture;   // where the picture is drawn (its scaled size); empty without a picture
    int captionX = 0;  // the caption's reference point: its left edge, or its right edge right to left
};

inline constexpr int kDefaultDpi = 96;

// pixels * dpi / 96, rounded to the nearest pixel; a DPI that is not positive counts as 96.
int ScaleToDpi(int pixels, int dpi) noexcept;

// The layout of an item rectangle for a picture of pictureWidth x pictureHeight pixels at 96 DPI (0 x 0: no
// picture) on a screen of the given DPI, left to right or right to left.
ItemLayout LayOutItem(const ItemBox& item, int pictureWidth, int pictureHeight, int dpi, bool rightToLeft) noexcept;

// The width an item asks for: the check-mark width plus the caption measured in the display's default font,
// and never less than the drawn layout needs (caption offset, gap and the caption in the menu's own font, then
// the gap again after it), so a caption is never cut, also where the default font does not grow with the DPI.
int ItemWidth(int checkWidth, int defaultFontCaption, int menuFontCaption, int pictureWidth, int pictureHeight,
              int dpi) noexcept;

// The driver-update item's shield over a picture drawn at that place.
ItemBox ShieldOver(const ItemBox& picture, int dpi) noexcept;

// The caption's top for a caption of that height, centred in the item as the picture is.
int CaptionTop(const ItemBox& item, int captionHeight) noexcept;
