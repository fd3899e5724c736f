#include "frame/item_layout.h"

namespace {

// Layout of an item at 96 DPI, in pixels.
constexpr int kBitmapInset = 4;             // item's leading edge to the picture
constexpr int kCaptionOffsetNoBitmap = 20;  // stands for picture width plus inset when there is no picture
constexpr int kCaptionGap = 10;             // that offset to the caption
constexpr int kShieldInset = 5;             // shield relative to the picture's top-left corner
constexpr int kShieldShrink = 4;            // the shield is this much narrower and lower than the picture

int Centred(int top, int outer, int inner) noexcept
{
    return top + (outer - inner) / 2;  // truncates toward zero, as the drawing always did
}

}  // namespace

int ScaleToDpi(int pixels, int dpi) noexcept
{
    if (dpi <= 0 || dpi == kDefaultDpi) return pixels;
    const long long scaled = static_cast<long long>(pixels) * dpi;
    const long long half = kDefaultDpi / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / kDefaultDpi : -((-scaled + half) / kDefaultDpi));
}

ItemLayout LayOutItem(const ItemBox& item, int pictureWidth, int pictureHeight, int dpi, bool rightToLeft) noexcept
{
    ItemLayout layout;
    int offset = ScaleToDpi(kCaptionOffsetNoBitmap, dpi);
    if (pictureWidth > 0 && pictureHeight > 0) {
        const int w = ScaleToDpi(pictureWidth, dpi);
        const int h = ScaleToDpi(pictureHeight, dpi);
        const int inset = ScaleToDpi(kBitmapInset, dpi);
        const int x = rightToLeft ? item.right - w - inset : item.left + inset;
        const int y = Centred(item.top, item.Height(), h);
        layout.hasPicture = true;
        layout.picture = {x, y, x + w, y + h};
        offset = w + inset;
    }
    const int gap = ScaleToDpi(kCaptionGap, dpi);
    layout.captionX = rightToLeft ? item.right - offset - gap : item.left + offset + gap;
    return layout;
}

int ItemWidth(int checkWidth, int defaultFontCaption, int menuFontCaption, int pictureWidth, int pictureHeight,
              int dpi) noexcept
{
    const int measured = checkWidth + defaultFontCaption;
    const ItemLayout layout = LayOutItem(ItemBox{}, pictureWidth, pictureHeight, dpi, false);
    const int drawn = layout.captionX + menuFontCaption + ScaleToDpi(kCaptionGap, dpi);
    return measured > drawn ? measured : drawn;
}

ItemBox ShieldOver(const ItemBox& picture, int dpi) noexcept
{
    const int inset = ScaleToDpi(kShieldInset, dpi);
    const int shrink = ScaleToDpi(kShieldShrink, dpi);
    const int left = picture.left + inset;
    const int top = picture.top + inset;
    return {left, top, left + picture.Width() - shrink, top + picture.Height() - shrink};
}

int CaptionTop(const ItemBox& item, int captionHeight) noexcept
{
    return Centred(item.top, item.Height(), captionHeight);
}
