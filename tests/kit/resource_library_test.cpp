/*
 * Loads the kit's resource libraries and checks the menu, captions, icons and bitmaps in them by
 * their numeric IDs. Small helpers turn each resource into plain text or a Picture, and give an
 * empty result when it cannot be read, so a missing resource shows up as a failed comparison. The
 * language libraries are tested for captions in the right script, and these together with the
 * bitmap library for pictures of the right size. The last test makes sure that the bitmap library
 * can be told apart from the English resource library.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kit_test_support.h"

namespace {

// The same numbers serve as string IDs for the captions and as bitmap IDs for the pictures.
const int kItemIds[] = {920, 921, 930, 931, 932, 950};

// The flag says whether captions in this library must contain right-to-left characters; where it
// is false, a single one is an error.
struct Language {
    const wchar_t* file;
    bool rightToLeft;
};
const Language kLanguages[] = {{L"Q_SRESENU.DLL", false}, {L"Q_SRESDEU.DLL", false}, {L"Q_SRESARA.DLL", true}};
const wchar_t* const kPictureLibraries[] = {L"Q_SRESENU.DLL", L"Q_SRESDEU.DLL", L"Q_SRESARA.DLL", L"Q_SBMP.DLL"};

bool HasRightToLeft(const std::wstring& text)
{
    // Receives one direction class per UTF-16 unit. CT_CTYPE2 classes are distinct values and not
    // bit flags, so searching for an equal element is correct. Empty text gives no elements and
    // therefore false.
    std::basic_string<WORD> types(text.size(), 0);
    GetStringTypeExW(LOCALE_USER_DEFAULT, CT_CTYPE2, text.c_str(), static_cast<int>(text.size()), types.data());
    return types.find(static_cast<WORD>(C2_RIGHTTOLEFT)) != types.npos;
}

// The last argument decides how the item is read: with MF_BYPOSITION as an index from zero, with
// MF_BYCOMMAND as a command ID.
std::wstring MenuCaption(HMENU menu, UINT item, UINT by)
{
    wchar_t caption[260] = {};
    GetMenuStringW(menu, item, caption, ARRAYSIZE(caption), by);
    return caption;
}

std::wstring StringResource(HMODULE module, int id)
{
    wchar_t text[260] = {};
    LoadStringW(module, static_cast<UINT>(id), text, ARRAYSIZE(text));
    return text;
}

// A bitmap's size and its pixels as 32-bit values, top row first.
struct Picture {
    LONG width = 0;
    LONG height = 0;
    // A string of numbers brings its own comparison, so two pictures can be compared pixel by
    // pixel with EXPECT_NE.
    std::basic_string<std::uint32_t> pixels;
};

Picture ReadPicture(HBITMAP bitmap)
{
    Picture picture;
    BITMAP info = {};
    // On failure the picture stays 0 x 0 without pixels, which the callers' size checks then
    // report.
    if (GetObjectW(bitmap, sizeof(info), &info) == 0) return picture;
    picture.width = info.bmWidth;
    picture.height = info.bmHeight;
    // Rows of 32-bit pixels need no padding, so width times height is the exact size: 16 * 16 =
    // 256 values.
    picture.pixels.resize(static_cast<std::size_t>(info.bmWidth * info.bmHeight));
    BITMAPINFO format = {};
    // The negative height asks for the top row first; a positive one would deliver the rows from
    // the bottom up.
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), info.bmWidth, -info.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), picture.pixels.data(), &format, DIB_RGB_COLORS);
    // The screen's device context is only borrowed for the conversion and has to be given back.
    ReleaseDC(nullptr, screen);
    return picture;
}

// Tells UniqueHandle how to treat an icon. The icon is loaded without LR_SHARED, so it belongs to
// the caller and must be freed with DestroyIcon.
struct IconTraits {
    using Handle = HICON;
    static Handle Null() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { DestroyIcon(h); }
};

// Loaded at 16 x 16 as the program loads the tray images.
Picture IconPicture(HMODULE module, int id)
{
    const UniqueHandle<IconTraits> icon(
        static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR)));
    ICONINFO parts = {};
    // The icon is tested first, so GetIconInfo is not called with a null handle. Either failure
    // gives an empty picture.
    if (!icon || !GetIconInfo(icon.get(), &parts)) return {};
    // GetIconInfo creates both bitmaps for the caller, so each needs an owner even though only the
    // colour one is read. Icons that differ in nothing but their mask therefore count as equal.
    const UniqueGdiObject colour(parts.hbmColor);
    const UniqueGdiObject mask(parts.hbmMask);
    return ReadPicture(parts.hbmColor);
}

}  // namespace

TEST(KitResourceLibraries, MenuHoldsPlaceholderThenPreferencesInTheirLanguage)
{
    for (const auto& language : kLanguages) {
        const UniqueModule module = LoadKitLibrary(language.file);
        ASSERT_TRUE(module) << language.file;
        const UniqueMenu menu(LoadMenuW(module.get(), MAKEINTRESOURCEW(801)));
        ASSERT_TRUE(menu) << language.file;
        // The popup belongs to the loaded menu and is destroyed with it, so it gets no owner of
        // its own and must not be used after the menu is gone.
        const HMENU popup = GetSubMenu(menu.get(), 0);
        ASSERT_NE(popup, nullptr) << language.file;
        EXPECT_FALSE(MenuCaption(popup, 0, MF_BYPOSITION).empty()) << language.file;
        // Position 1 is the second entry; the caption check before it looked at position 0.
        EXPECT_EQ(GetMenuItemID(popup, 1), 901u) << language.file;
        const std::wstring preferences = MenuCaption(popup, 901, MF_BYCOMMAND);
        EXPECT_FALSE(preferences.empty()) << language.file;
        EXPECT_EQ(HasRightToLeft(preferences), language.rightToLeft) << language.file;
    }
}

TEST(KitResourceLibraries, SampleItemCaptionsAreTranslated)
{
    const UniqueModule english = LoadKitLibrary(L"Q_SRESENU.DLL");
    ASSERT_TRUE(english);
    const std::pair<int, const wchar_t*> englishCaptions[] = {{920, L"Nozzle Check"},    {921, L"Head Cleaning"},
                                                              {930, L"Driver Update"},   {931, L"Order Ink"},
                                                              {932, L"Printer Details"}, {950, L"Online Manual"}};
    for (const auto& [id, caption] : englishCaptions) EXPECT_EQ(StringResource(english.get(), id), caption) << id;

    for (const auto& language : kLanguages) {
        // English is the reference and would fail the comparison with itself. The std::wstring
        // makes this compare the text and not two pointers.
        if (language.file == std::wstring(L"Q_SRESENU.DLL")) continue;
        const UniqueModule module = LoadKitLibrary(language.file);
        ASSERT_TRUE(module) << language.file;
        for (int id : kItemIds) {
            const std::wstring caption = StringResource(module.get(), id);
            EXPECT_FALSE(caption.empty()) << language.file << " " << id;
            // A caption left in English is caught here even in German, where the direction check
            // cannot tell the two apart.
            EXPECT_NE(caption, StringResource(english.get(), id)) << language.file << " " << id;
            EXPECT_EQ(HasRightToLeft(caption), language.rightToLeft) << language.file << " " << id;
        }
    }
}

TEST(KitResourceLibraries, PicturesAre16x16AndTheThreeIconsDiffer)
{
    for (const wchar_t* file : kPictureLibraries) {
        const UniqueModule module = LoadKitLibrary(file);
        ASSERT_TRUE(module) << file;
        Picture icons[3];
        for (int i = 0; i < 3; ++i) {
            icons[i] = IconPicture(module.get(), 700 + i);
            EXPECT_EQ(icons[i].width, 16) << file << " icon " << 700 + i;
            EXPECT_EQ(icons[i].height, 16) << file << " icon " << 700 + i;
        }
        // Inequality is not transitive, so all three pairs are compared: the first and third icon
        // could match although both differ from the second.
        EXPECT_NE(icons[0].pixels, icons[1].pixels) << file;
        EXPECT_NE(icons[1].pixels, icons[2].pixels) << file;
        EXPECT_NE(icons[0].pixels, icons[2].pixels) << file;
        for (int id : kItemIds) {
            const UniqueGdiObject bitmap(LoadBitmapW(module.get(), MAKEINTRESOURCEW(id)));
            ASSERT_TRUE(bitmap) << file << " bitmap " << id;
            const Picture picture = ReadPicture(static_cast<HBITMAP>(bitmap.get()));
            EXPECT_EQ(picture.width, 16) << file << " bitmap " << id;
            EXPECT_EQ(picture.height, 16) << file << " bitmap " << id;
        }
    }
}

// Tests of the program tell by the picture whether it came from the bitmap library or the resource library.
TEST(KitBitmapLibrary, HoldsOnlyPicturesThatDifferFromTheResourceLibrarys)
{
    const UniqueModule bitmaps = LoadKitLibrary(L"Q_SBMP.DLL");
    const UniqueModule resources = LoadKitLibrary(L"Q_SRESENU.DLL");
    ASSERT_TRUE(bitmaps);
    ASSERT_TRUE(resources);
    EXPECT_EQ(LoadMenuW(bitmaps.get(), MAKEINTRESOURCEW(801)), nullptr);
    // ID 920 has a caption in the language libraries, so the empty result shows that this library
    // carries no such text.
    EXPECT_EQ(StringResource(bitmaps.get(), 920), L"");
    // Icons with the same ID are compared across both libraries. If neither could be read, both
    // pixel lists would be empty and equal, and the check would fail as it should.
    for (int id = 700; id <= 702; ++id)
        EXPECT_NE(IconPicture(bitmaps.get(), id).pixels, IconPicture(resources.get(), id).pixels) << id;
}
