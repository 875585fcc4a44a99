// Shortcut images: what the renderer draws for each kind of icon, its marks,
// its cache, and the conversions for the tray and for menu rows.
#include "Features/Icons/IconColour.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Icons/MenuGlyph.hpp"
#include "Platform/AppInfo.hpp"
#include "UI/SymbolRegistry.hpp"
#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace vellquin;

namespace {

using Image = IconRenderer::Image;
using Glyph = IconRenderer::Glyph;

// Channels run from 0 to 255 and are plain colour, so a test can compare a half-faded pixel with
// the colour it was given: the swatch red at half opacity reads near 208, 52, 44 with an alpha of
// 128.
struct Pixel {
    int r = 0, g = 0, b = 0, a = 0; // not premultiplied
};

// The pixel under the point (x, y) of an image measured in points.
Pixel at(const Cairo::RefPtr<Cairo::ImageSurface>& surface, double x, double y, double scale = IconRenderer::scale) {
    // Cairo may still hold drawing back; the bytes from get_data() are current only after a flush.
    surface->flush();
    // Rounds down to the pixel that contains the point: with a scale of 2, x = 15.5 falls in
    // column 31. Nothing checks the bounds, so the point must lie inside the image, at less than
    // its width and height.
    const int px = int(std::floor(x * scale)), py = int(std::floor(y * scale));
    const auto* row = surface->get_data() + std::ptrdiff_t(py) * surface->get_stride();
    // ARGB32 is a 32-bit word in the machine's own byte order, so the word is copied whole and
    // taken apart with shifts. Reading single bytes would tie the test to one byte order.
    std::uint32_t word;
    std::memcpy(&word, row + px * 4, 4);
    Pixel p;
    p.a = int(word >> 24);
    // Undoes the premultiplication, rounding to the nearest value. Red 208 at alpha 128 is stored
    // as 104, and (104 * 255 + 64) / 128 gives 207, so colour checks on faded pixels need a
    // tolerance. A clear pixel has no colour to recover and gives 0, which also avoids dividing by
    // zero.
    auto straight = [&](int c) { return p.a == 0 ? 0 : std::min(255, (c * 255 + p.a / 2) / p.a); };
    p.r = straight(int((word >> 16) & 0xff));
    p.g = straight(int((word >> 8) & 0xff));
    p.b = straight(int(word & 0xff));
    return p;
}
// An image's surface is taken to have IconRenderer::scale pixels to the point, the default scale
// of the overload above.
Pixel at(const Image& image, double x, double y) { return at(image.surface, x, y); }

// Counts the pixels with any alpha at all, faint edges included. It tells that something was
// drawn, not what.
int inkedPixels(const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
    surface->flush();
    int count = 0;
    for (int y = 0; y < surface->get_height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride());
        for (int x = 0; x < surface->get_width(); ++x) count += (row[x] >> 24) > 0;
    }
    return count;
}

// Compares pixels only: two images that differ just in isTemplate count as the same, so tests that
// care check that flag separately.
bool samePixels(const Image& a, const Image& b) {
    // The sizes must agree first, since the loop below uses the first image's width and height for
    // both surfaces.
    if (a.surface->get_width() != b.surface->get_width() || a.surface->get_height() != b.surface->get_height())
        return false;
    a.surface->flush();
    b.surface->flush();
    for (int y = 0; y < a.surface->get_height(); ++y) {
        // Goes row by row, because a stride may be longer than width * 4 and the padding bytes
        // after the pixels mean nothing.
        if (std::memcmp(a.surface->get_data() + y * a.surface->get_stride(),
                        b.surface->get_data() + y * b.surface->get_stride(), a.surface->get_width() * 4) != 0)
            return false;
    }
    return true;
}

// A filled square picture as the web-site icon store hands one over.
Cairo::RefPtr<Cairo::ImageSurface> picture(double r, double g, double b, int side = 32) {
    // The side is in pixels and differs from the sizes the tests ask for, so the renderer has to
    // scale the picture.
    auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, side, side);
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(r, g, b);
    cr->paint();
    surface->flush();
    return surface;
}

// Covers the whole image with one opaque colour. Where a mark is then put on it, a clear pixel can
// only be one that the mark cut away.
Image filled(double side, bool isTemplate, double r = 0, double g = 0, double b = 0) {
    Image image = Image::blank(side, side, isTemplate);
    auto cr = Cairo::Context::create(image.surface);
    cr->set_source_rgb(r, g, b);
    cr->paint();
    image.surface->flush();
    return image;
}

// A stand-in for the web-site icon store.
struct FakeRemote {
    // Tests raise this after they add a picture. The renderer counts it among the inputs of its
    // cache, so a shortcut that was already drawn is looked up again.
    int generation = 0;
    std::map<std::string, Cairo::RefPtr<Cairo::ImageSurface>> favicons, images;
    // The functions capture this object by address, so it must stay where it is for as long as the
    // renderer uses them. Lookups go by the exact text of the address, and a miss gives a null
    // surface, which stands for a picture not fetched yet.
    IconRenderer::Remote seam() {
        return {[this] { return generation; },
                [this](const URL& page) {
                    auto found = favicons.find(page.text());
                    return found == favicons.end() ? Cairo::RefPtr<Cairo::ImageSurface>() : found->second;
                },
                [this](const URL& address) {
                    auto found = images.find(address.text());
                    return found == images.end() ? Cairo::RefPtr<Cairo::ImageSurface>() : found->second;
                },
                {}};
    }
};

// Each call makes a new id, so two shortcuts from here never share a cache entry, even with equal
// arguments. The address must be one that URL::parse accepts, as the result is dereferenced at
// once.
Shortcut web(const std::string& address, std::optional<IconOverride> icon = std::nullopt,
             std::optional<IconTint> tint = std::nullopt) {
    URLTarget target;
    target.url = *URL::parse(address);
    return Shortcut(ID<Shortcut>::make(), "Page", Target::url(target), std::move(icon), std::move(tint));
}

// The numbers 208, 52 and 44 in the tests below are the channels of this first swatch (D0, 34 and
// 2C in hex). A new first swatch means new numbers there.
const std::string red = IconColour::swatches().front().hex;

// Gives each test a fresh renderer with an empty cache and a fake store that the test can fill.
// The plain IconColour tests do without it, so they run without a display too.
class IconRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test's body from running.
        if (!vellquin::testing::gtkReady()) GTEST_SKIP() << "no display";
    }
    FakeRemote remote;
    // Must be declared after remote: members are built in order and destroyed in reverse, so the
    // store is there for the renderer's whole life.
    IconRenderer renderer{remote.seam()};

    // Fails the test when the glyph is text, yet still returns a small blank image, so the
    // caller's next checks have something to read. An ASSERT is not possible here, as it returns
    // without a value.
    Image imageOf(const Shortcut& s, double size = 18) {
        Glyph glyph = renderer.glyph(s, size);
        EXPECT_TRUE(glyph.isImage());
        return glyph.isImage() ? *glyph.asImage() : Image::blank(1, 1);
    }
    // Draws the reference image that other results are compared with. It uses a renderer of its
    // own, so neither the fixture's cache nor its fake store plays a part. The returned copy
    // shares ownership of the surface, which therefore outlives that renderer.
    static Image symbol(const char* name, double size = 18) {
        IconRenderer renderer;
        return *renderer.glyph(web("https://example.com", IconOverride::symbol(name)), size).asImage();
    }
};

} // namespace

// Pins which texts count as a colour: spaces and tabs around are dropped, one hash is optional,
// and exactly six characters must remain.
TEST(IconColour, fromHex) {
    struct Row {
        const char* name;
        const char* text;
        std::optional<std::array<int, 3>> rgb;
    };
    // The rows with signs record how a leading sign is read as part of the number. "+0342C" is the
    // five-digit number 0342C, so its channels are 00, 34 and 2C, or 0, 52 and 44. "-00000" is
    // still zero and passes, while a number below zero is refused.
    const std::vector<Row> rows{
        {"a swatch's text", "#D0342C", std::array{208, 52, 44}},
        {"without the hash", "D0342C", std::array{208, 52, 44}},
        {"lower case", "#d0342c", std::array{208, 52, 44}},
        {"spaces and a tab around", " \t#D0342C  ", std::array{208, 52, 44}},
        {"three digits", "#FFF", std::nullopt},
        {"eight digits", "#D0342CFF", std::nullopt},
        {"two hashes", "##D0342C", std::nullopt},
        {"empty", "", std::nullopt},
        {"a letter beyond F", "#D0342G", std::nullopt},
        {"a line break is not trimmed", "#D0342C\n", std::nullopt},
        {"a plus sign and five digits", "+0342C", std::array{0x00, 0x34, 0x2C}},
        {"a minus sign and five zeros", "-00000", std::array{0, 0, 0}},
        {"a minus sign and other digits", "-0342C", std::nullopt},
        {"a sign inside", "D0+42C", std::nullopt},
        {"six characters not all ASCII", "D0342É", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto colour = IconColour::fromHex(row.text);
        // Has to be an ASSERT: past this point, a colour that was read is compared with the row's
        // numbers, which must then exist.
        ASSERT_EQ(colour.has_value(), row.rgb.has_value());
        if (!colour) continue;
        // Channels are fractions from 0 to 1; rounding after the multiplication brings back the
        // whole number, where a plain cast could land one below it.
        EXPECT_EQ(std::lround(colour->red * 255), (*row.rgb)[0]);
        EXPECT_EQ(std::lround(colour->green * 255), (*row.rgb)[1]);
        EXPECT_EQ(std::lround(colour->blue * 255), (*row.rgb)[2]);
        EXPECT_EQ(colour->alpha, 1);
    }
}

TEST(IconColour, swatchesAreReadableAndNamed) {
    const auto& swatches = IconColour::swatches();
    ASSERT_EQ(swatches.size(), 10u);
    std::vector<std::string> names;
    for (const auto& swatch : swatches) {
        names.push_back(swatch.name);
        // The hex text doubles as the id, so changing a swatch's colour changes its id as well.
        EXPECT_EQ(swatch.id(), swatch.hex);
        EXPECT_TRUE(IconColour::fromHex(swatch.hex).has_value()) << swatch.hex;
    }
    // Compares the order too, which matters here: red above is taken from the front, and the check
    // below takes Blue by its index.
    EXPECT_EQ(names, (std::vector<std::string>{"Red", "Orange", "Yellow", "Green", "Teal", "Blue", "Indigo",
                                               "Purple", "Pink", "Graphite"}));
    EXPECT_EQ(swatches[5].hex, "#1D4ED8");
}

TEST_F(IconRendererTest, menuGlyphCentresTextInASquare) {
    const Image letters = MenuGlyph::image("AB", 16);
    // The side is two points more than the size asked for: 16 gives 18 here, and 18 gives 20 in
    // the playing mark's test.
    EXPECT_EQ(letters.width(), 18);
    EXPECT_EQ(letters.height(), 18);
    EXPECT_FALSE(letters.isTemplate);
    EXPECT_GT(inkedPixels(letters.surface), 0);
    EXPECT_EQ(at(letters, 0.2, 0.2).a, 0) << "a margin stays clear";

    // The emoji keeps its own colours: the red apple has red pixels.
    const Image apple = MenuGlyph::image("🍎", 16);
    // Looks at every half point inside the margin and stops at the first clearly red, nearly
    // opaque pixel. One is enough, as the exact drawing depends on the installed font.
    bool reddish = false;
    for (double y = 1; y < 17 && !reddish; y += 0.5)
        for (double x = 1; x < 17 && !reddish; x += 0.5) {
            const Pixel p = at(apple, x, y);
            reddish = p.a > 200 && p.r > 150 && p.g < 100 && p.b < 100;
        }
    EXPECT_TRUE(reddish) << "drawn with the colour emoji font";
}

TEST_F(IconRendererTest, symbolOverrides) {
    // Without a tint the symbol stays a template: its shape counts, and its colour is chosen
    // later, when it is converted for the tray or a menu.
    const Image plain = imageOf(web("https://example.com", IconOverride::symbol("star.fill")));
    EXPECT_TRUE(plain.isTemplate) << "follows the tray's appearance";
    EXPECT_EQ(plain.width(), 18);
    EXPECT_GT(inkedPixels(plain.surface), 0);

    const Image tinted = imageOf(web("https://example.com", IconOverride::symbol("star.fill"), IconTint::colour(red)));
    EXPECT_FALSE(tinted.isTemplate);
    bool allRed = true;
    int inked = 0;
    for (double y = 0; y < 18; y += 0.5)
        for (double x = 0; x < 18; x += 0.5) {
            const Pixel p = at(tinted, x, y);
            // Faint edge pixels are left out because little of their colour survives
            // premultiplication. At alpha 10, red 208 is stored as 8 and reads back as 204,
            // already outside the tolerance of 2.
            if (p.a < 128) continue;
            // Counted so that an empty image cannot pass: allRed stays true when no pixel is
            // looked at.
            ++inked;
            allRed = allRed && std::abs(p.r - 208) <= 2 && std::abs(p.g - 52) <= 2 && std::abs(p.b - 44) <= 2;
        }
    EXPECT_GT(inked, 0);
    EXPECT_TRUE(allRed) << "the colour takes the symbol's shape";

    // A name the registry does not know falls back to the target's icon; for
    // a web page the globe, never the site's own icon.
    remote.favicons["https://example.com"] = picture(0, 0, 1);
    // The blue picture stored above is the trap: had the renderer used the site's own icon, the
    // comparison with the globe would fail. This shortcut is new and has no cache entry, so the
    // generation need not be raised.
    const Image unknown = imageOf(web("https://example.com", IconOverride::symbol("no.such.symbol")));
    EXPECT_TRUE(samePixels(unknown, symbol("globe")));
    EXPECT_TRUE(unknown.isTemplate);
}

TEST_F(IconRendererTest, lettersAndEmoji) {
    const Image two = imageOf(web("https://example.com", IconOverride::emoji("AB"), IconTint::colour(red)));
    EXPECT_EQ(two.height(), 18);
    // The height is fixed but the width is not: wide letters may make the image wider than it is
    // high.
    EXPECT_GE(two.width(), 18);
    EXPECT_FALSE(two.isTemplate);

    struct Row {
        const char* name;
        std::string text;
        std::optional<IconTint> tint;
        std::string shown;
    };
    // Letters become an image only when they have a colour to be drawn in, as above. All the rows
    // here stay text. In the last one, the eye and the speech bubble are several code points
    // joined into one visible sign; with A and B that makes three, so nothing is cut.
    const std::vector<Row> rows{
        {"letters without a colour", "AB", std::nullopt, "AB"},
        {"an emoji with a colour", "🚀", IconTint::colour(red), "🚀"},
        {"monochrome does not apply to text", "AB", IconTint::monochrome(), "AB"},
        {"four letters cut to three", "ABCD", std::nullopt, "ABC"},
        {"a cluster counts as one", "👁‍🗨AB", std::nullopt, "👁‍🗨AB"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Glyph glyph = renderer.glyph(web("https://example.com", IconOverride::emoji(row.text), row.tint), 18);
        ASSERT_NE(glyph.asText(), nullptr);
        EXPECT_EQ(*glyph.asText(), row.shown);
    }

    // Three letters use the smaller size, so they fit where two do.
    const Image three = imageOf(web("https://example.com", IconOverride::emoji("ABCD"), IconTint::colour(red)));
    EXPECT_EQ(three.height(), 18);
}

TEST_F(IconRendererTest, siteIconsAndPictures) {
    const std::string page = "https://example.com/page";
    const std::string address = "https://example.com/picture.png";

    // Nothing fetched yet: the globe.
    Shortcut site = web(page);
    // This first drawing also puts the globe in the cache for this shortcut, which the next step
    // has to get past.
    EXPECT_TRUE(samePixels(imageOf(site), symbol("globe")));

    remote.favicons[page] = picture(1, 0, 0);
    // The shortcut itself has not changed, so without a new generation the cached globe would come
    // back.
    ++remote.generation;
    const Image icon = imageOf(site);
    EXPECT_FALSE(icon.isTemplate);
    // The picture is 32 pixels wide but is shown at the size asked for.
    EXPECT_EQ(icon.width(), 18);
    const Pixel colour = at(icon, 9, 9);
    EXPECT_EQ(colour.r, 255);
    EXPECT_EQ(colour.g, 0);

    Shortcut mono = web(page, std::nullopt, IconTint::monochrome());
    // Red has a weight of 0.299 in the usual luma formula, and 0.299 * 255 is about 76. The other
    // common weight, 0.2126, would give 54 and fail.
    const Pixel grey = at(imageOf(mono), 9, 9);
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
    EXPECT_NEAR(grey.r, 76, 1) << "the red's luminance";

    // A picture that has not arrived shows the target's icon meanwhile.
    Shortcut withPicture = web(page, IconOverride::image(*URL::parse(address)));
    // The page's red icon is in the store by now, so this shows that an override still waiting for
    // its picture passes the site's icon over.
    EXPECT_TRUE(samePixels(imageOf(withPicture), symbol("globe"))) << "not the site's icon under an override";
    remote.images[address] = picture(0, 1, 0, 48);
    ++remote.generation;
    const Image arrived = imageOf(withPicture);
    EXPECT_EQ(arrived.width(), 18);
    EXPECT_EQ(at(arrived, 9, 9).g, 255);
}

TEST_F(IconRendererTest, targetsWithoutOverrides) {
    // An id that no installed app has gives the dashed placeholder.
    const Image unknownApp = imageOf(Shortcut(ID<Shortcut>::make(), "App", Target::app(AppTarget("com.example.none"))));
    EXPECT_TRUE(samePixels(unknownApp, symbol("app.dashed")));

    const Image group = imageOf(Shortcut(ID<Shortcut>::make(), "Group", Target::group(GroupTarget{})));
    EXPECT_TRUE(samePixels(group, symbol("square.grid.2x2")));

    // No app handles this scheme, so there is no app icon to show, and the link symbol is used
    // instead of a web page's globe.
    const Image link = imageOf(web("vellquin-test-nobody-handles-this:thing"));
    EXPECT_TRUE(samePixels(link, symbol("link")));

    // A folder whose bookmark does not resolve takes the folder type's icon.
    Shortcut folder(ID<Shortcut>::make(), "Folder", Target::folder(FileTarget(Bookmark({}, "/nowhere/Projects"))));
    const Image folderIcon = imageOf(folder);
    // The picture comes from the desktop's icon theme and differs between machines, so only its
    // kind and the presence of ink are checked.
    EXPECT_FALSE(folderIcon.isTemplate);
    EXPECT_GT(inkedPixels(folderIcon.surface), 0);
}

TEST_F(IconRendererTest, installedAppInColourAndInGreyscale) {
    // Any installed app whose icon the theme has.
    std::optional<std::string> found;
    // Tries the apps in turn until one is drawn as something other than the placeholder.
    for (const auto& app : AppInfo::all()) {
        IconRenderer probe;
        const Image image =
            *probe.glyph(Shortcut(ID<Shortcut>::make(), app.name, Target::app(AppTarget(app.id))), 18).asImage();
        if (!samePixels(image, symbol("app.dashed"))) {
            found = app.id;
            break;
        }
    }
    // A machine without such an app proves nothing either way, so the test is skipped, not failed.
    if (!found) GTEST_SKIP() << "no installed app with an icon";
    Shortcut app(ID<Shortcut>::make(), "App", Target::app(AppTarget(*found)));
    const Image colour = imageOf(app);
    EXPECT_FALSE(colour.isTemplate);
    EXPECT_EQ(colour.width(), 18);
    // The same shortcut can be drawn again at once, since the tint is one of the cache's inputs.
    app.iconTint = IconTint::monochrome();
    const Image grey = imageOf(app);
    // Greyscale keeps the icon's own shades; as a template it would be filled with one foreground
    // colour.
    EXPECT_FALSE(grey.isTemplate);
    for (double y = 0; y < 18; y += 0.5)
        for (double x = 0; x < 18; x += 0.5) {
            const Pixel p = at(grey, x, y);
            if (p.a < 255) continue;
            ASSERT_EQ(p.r, p.g);
            ASSERT_EQ(p.g, p.b);
        }
}

TEST_F(IconRendererTest, dividers) {
    Shortcut divider = Shortcut::divider("");
    divider.iconTint = IconTint::colour(red);
    divider.iconOpacity = 0.5;
    const Image line = imageOf(divider);
    EXPECT_EQ(line.width(), 5);
    EXPECT_EQ(line.height(), 17);
    EXPECT_FALSE(line.isTemplate);
    const Pixel middle = at(line, 2.5, 8);
    // Half of 255 is 127.5, which may be rounded either way.
    EXPECT_NEAR(middle.a, 128, 1);
    EXPECT_NEAR(middle.r, 208, 2);
    EXPECT_EQ(at(line, 1.5, 8).a, 0);
    EXPECT_EQ(at(line, 3.5, 8).a, 0);

    const Image plain = imageOf(Shortcut::divider(""), 16);
    EXPECT_EQ(plain.height(), 15);
    EXPECT_TRUE(plain.isTemplate);
    EXPECT_EQ(at(plain, 2.5, 7).a, 255);
}

TEST_F(IconRendererTest, playingMark) {
    for (bool isTemplate : {true, false}) {
        SCOPED_TRACE(isTemplate ? "template" : "colour");
        // The base is white so that the black dot and the cleared ring both stand out from it.
        const Glyph marked = IconRenderer::playing(Glyph::image(filled(18, isTemplate, 1, 1, 1)), 18);
        const Image& image = *marked.asImage();
        EXPECT_EQ(image.isTemplate, isTemplate);
        EXPECT_EQ(image.width(), 18);
        // d = 5: a black dot at the top right with a clear ring around it.
        const Pixel dot = at(image, 15.5, 2.5);
        EXPECT_EQ(dot.a, 255);
        EXPECT_EQ(dot.r, 0);
        // This point is 3.2 from the centre, just beyond the dot's radius of 2.5, where the base
        // has been cleared.
        EXPECT_EQ(at(image, 12.3, 2.5).a, 0) << "the ring";
        if (!isTemplate) {
            // At 2.2 from the centre this is still inside the dot, on its outer edge. Only a
            // coloured image is checked for the rim, as a template shows its shape alone.
            const Pixel rim = at(image, 13.3, 2.5);
            EXPECT_TRUE(rim.a > 200 && rim.r > 150) << "a white rim, for dark panels";
        }
        EXPECT_EQ(at(image, 9, 9).a, 255) << "the base";
        EXPECT_EQ(at(image, 9, 9).r, 255);
    }
    // A text glyph becomes the menu glyph of its text, with the mark.
    const Glyph text = IconRenderer::playing(Glyph::text("AB"), 18);
    ASSERT_TRUE(text.isImage());
    EXPECT_EQ(text.asImage()->width(), 20);
    EXPECT_FALSE(text.asImage()->isTemplate);
}

TEST_F(IconRendererTest, numberBadges) {
    // 12 at 18 pt: a pill 10 high at the bottom right.
    const Glyph onTemplate = IconRenderer::numbered(Glyph::image(filled(18, true)), 12, 18);
    const Image& cut = *onTemplate.asImage();
    EXPECT_TRUE(cut.isTemplate);
    // The label "12" is about 9 wide, so the badge is about 13.5 wide, from
    // y = 8 to the bottom, with round ends of radius 5.
    EXPECT_EQ(at(cut, 17.3, 13).a, 255) << "inside the badge, right of the label";
    // The badge starts at y = 8, so this point is 0.8 above it, where the base is cleared to set
    // the badge off.
    EXPECT_EQ(at(cut, 12, 7.2).a, 0) << "the gap above the badge";
    EXPECT_EQ(at(cut, 4, 4).a, 255) << "the base";
    int cutOut = 0;
    // Walks along the badge's middle row, across the label. Base and badge are both opaque, so a
    // clear pixel here must belong to a digit.
    for (double x = 7; x < 15.5; x += 0.5) cutOut += at(cut, x, 13).a == 0;
    EXPECT_GT(cutOut, 1) << "the digits are cut out of a template's badge";

    const Glyph onColour = IconRenderer::numbered(Glyph::image(filled(18, false, 1, 0, 0)), 12, 18);
    const Image& painted = *onColour.asImage();
    EXPECT_FALSE(painted.isTemplate);
    // The base is pure red and counts as neither: its green is too low for white and its red too
    // high for black.
    int white = 0, black = 0;
    for (double y = 8.5; y < 17.5; y += 0.5)
        for (double x = 10; x < 17.5; x += 0.5) {
            const Pixel p = at(painted, x, y);
            white += p.a == 255 && p.r > 200 && p.g > 200;
            black += p.a == 255 && p.r < 40 && p.g < 40;
        }
    EXPECT_GT(white, 4) << "white digits and outline";
    EXPECT_GT(black, 4) << "a black badge";

    // The badge's width: the label plus 4.5, at least its height.
    const Glyph one = IconRenderer::numbered(Glyph::image(filled(18, true)), 1, 18);
    // At the badge's middle height the round end reaches its full width, so a badge 10 wide starts
    // at x = 8. This point, 8.5, is just inside it; the next, 6.8, is 1.2 to the left of it.
    EXPECT_EQ(at(*one.asImage(), 18 - 9.5, 13).a, 255) << "a one-digit badge is still 10 wide";
    EXPECT_EQ(at(*one.asImage(), 18 - 11.2, 13).a, 0) << "the gap left of it";
}

TEST_F(IconRendererTest, cacheAndInvalidation) {
    Shortcut s = web("https://example.com", IconOverride::symbol("star"));
    // Returns the surface itself, and comparing two of them compares identity: equal means the
    // cached drawing came back. The test keeps the earlier surfaces in variables, so a new one
    // cannot turn up at a freed address and look the same. The shortcut is captured by reference,
    // so later changes to it count.
    auto surface = [&](double size = 18) { return renderer.glyph(s, size).asImage()->surface; };

    const auto first = surface();
    EXPECT_EQ(surface(), first) << "drawn once for the same inputs";
    s.name = "Another name";
    s.isInMenuBar = false;
    EXPECT_EQ(surface(), first) << "the name is not an input";

    const auto small = surface(16);
    EXPECT_NE(small, first);
    const auto again = surface(18);
    EXPECT_NE(again, first) << "one entry per shortcut: 18, 16, 18 draws three times";
    EXPECT_EQ(surface(18), again);

    // From here on each step changes one input and compares with the step before, so a failure
    // names the input that was missed.
    s.iconTint = IconTint::colour(red);
    const auto tinted = surface();
    EXPECT_NE(tinted, again);
    s.iconOpacity = 0.5;
    const auto faded = surface();
    EXPECT_NE(faded, tinted);
    s.icon = IconOverride::symbol("star.fill");
    const auto other = surface();
    EXPECT_NE(other, faded);
    ++remote.generation;
    EXPECT_NE(surface(), other) << "a new web-site icon generation draws again";

    // Another shortcut with the same inputs has an entry of its own.
    Shortcut copy = s;
    // The id is now the only difference between the two shortcuts.
    copy.id = ID<Shortcut>::make();
    EXPECT_NE(renderer.glyph(copy, 18).asImage()->surface, surface());
}

TEST_F(IconRendererTest, templatesTakeTheDesktopsForeground) {
    // Drawn once, before the appearance is set: the same glyph serves light and dark, since the
    // foreground is put in at the conversion.
    const Glyph star = renderer.glyph(web("https://example.com", IconOverride::symbol("star.fill")), 18);
    int changes = 0;
    renderer.appearanceChanged().connect([&] { ++changes; });

    // Light comes first because the renderer starts out light. That first call changes nothing, so
    // the whole loop gives a single signal.
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        renderer.setDarkAppearance(dark);
        const CSSColor expected = IconRenderer::foreground(dark);
        const TrayPixmap pixmap = renderer.pixmap(star, 36);
        ASSERT_TRUE(pixmap.isValid());
        EXPECT_EQ(pixmap.width, 36);
        int opaque = 0;
        // The pixmap holds four bytes a pixel in the order alpha, red, green, blue. Only opaque
        // pixels are compared, as the shape's soft edges carry the colour only in part.
        for (std::size_t i = 0; i < pixmap.argb.size(); i += 4) {
            if (pixmap.argb[i] != 255) continue;
            ++opaque;
            EXPECT_EQ(pixmap.argb[i + 1], std::lround(expected.red * 255));
            EXPECT_EQ(pixmap.argb[i + 2], std::lround(expected.green * 255));
            EXPECT_EQ(pixmap.argb[i + 3], std::lround(expected.blue * 255));
        }
        EXPECT_GT(opaque, 0);
    }
    EXPECT_EQ(changes, 1) << "light was already the setting";
    renderer.setDarkAppearance(true);
    EXPECT_EQ(changes, 1) << "no change, no redraw";
    EXPECT_NE(IconRenderer::foreground(true).red, IconRenderer::foreground(false).red);

    // A coloured image keeps its colours.
    const Glyph tinted =
        renderer.glyph(web("https://example.com", IconOverride::symbol("star.fill"), IconTint::colour(red)), 18);
    const TrayPixmap colour = renderer.pixmap(tinted, 18);
    // From here on this hides the swatch text of the same name, which the tint just above still
    // uses.
    bool red = false;
    for (std::size_t i = 0; i < colour.argb.size(); i += 4)
        red = red || (colour.argb[i] == 255 && colour.argb[i + 1] > 200 && colour.argb[i + 2] < 80);
    EXPECT_TRUE(red);

    // A symbol that must wear a mark in pixels is drawn in the foreground
    // with a rim of the other one, to show on a panel of either colour.
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "solid, dark" : "solid, light");
        renderer.setDarkAppearance(dark);
        const Glyph solid = renderer.solid(star);
        ASSERT_TRUE(solid.isImage());
        EXPECT_FALSE(solid.asImage()->isTemplate);
        EXPECT_FALSE(solid.asImage()->symbolic) << "no longer the named icon";
        // The red channel alone tells ink from rim, which works because the two foregrounds differ
        // in red, as checked above.
        const int ink = std::lround(IconRenderer::foreground(dark).red * 255);
        const int rim = std::lround(IconRenderer::foreground(!dark).red * 255);
        int inked = 0, rimmed = 0;
        const TrayPixmap pixmap = renderer.pixmap(solid, 36);
        for (std::size_t i = 0; i < pixmap.argb.size(); i += 4) {
            if (pixmap.argb[i] != 255) continue;
            inked += pixmap.argb[i + 1] == ink;
            rimmed += pixmap.argb[i + 1] == rim;
        }
        EXPECT_GT(inked, 0);
        EXPECT_GT(rimmed, 0);
    }
    EXPECT_EQ(renderer.solid(tinted).asImage()->surface, tinted.asImage()->surface) << "colours stay as they are";
}

TEST_F(IconRendererTest, trayAndMenuConversions) {
    const TrayPixmap text = renderer.pixmap(Glyph::text("AB"), 22);
    EXPECT_EQ(text.width, 22);
    EXPECT_EQ(text.height, 22);
    EXPECT_TRUE(text.isValid());

    // The size given is the height: 36 by 18 scaled to a height of 22 gives a width of 36 * 22 /
    // 18 = 44.
    const TrayPixmap wide = renderer.pixmap(Glyph::image(Image::blank(36, 18)), 22);
    EXPECT_EQ(wide.width, 44) << "proportions kept";
    EXPECT_EQ(wide.height, 22);

    renderer.setDarkAppearance(true);
    const Glyph star = renderer.glyph(web("https://example.com", IconOverride::symbol("star.fill")), 16);
    const auto png = renderer.menuPNG(star);
    ASSERT_GT(png.size(), 8u);
    // Every PNG file starts with these four bytes, as part of a signature of eight.
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 4), (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
    std::size_t offset = 0;
    // Cairo asks for the data piece by piece, so the offset has to last between calls. A request
    // beyond the end is answered with an error, so a truncated PNG is not read past its buffer.
    auto decoded = Cairo::ImageSurface::create_from_png_stream([&](unsigned char* data, unsigned int length) {
        if (offset + length > png.size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, png.data() + offset, length);
        offset += length;
        return CAIRO_STATUS_SUCCESS;
    });
    EXPECT_EQ(decoded->get_width(), 16 * IconRenderer::scale);
    bool light = false;
    for (double y = 0; y < 16; y += 0.5)
        for (double x = 0; x < 16; x += 0.5) {
            const Pixel p = at(decoded, x, y);
            // The foreground for a dark menu is light, so one opaque bright pixel shows that the
            // dark setting reached the PNG.
            light = light || (p.a == 255 && p.r > 200);
        }
    EXPECT_TRUE(light) << "a template drawn light for a dark menu";

    // A coloured glyph is written from the cached surface itself, menu
    // after menu.
    const Glyph tinted = renderer.glyph(web("https://example.com", IconOverride::symbol("star.fill"), IconTint::colour(red)), 16);
    const auto first = renderer.menuPNG(tinted);
    EXPECT_FALSE(first.empty());
    // Written again, and once more below, to show that writing leaves the shared surface as it
    // was: a change made by one menu would show up in the next.
    EXPECT_EQ(renderer.menuPNG(tinted), first);
    EXPECT_EQ(renderer.menuPNG(tinted), first);

    MenuRow row;
    renderer.setIcon(row, Glyph::text("🚀"));
    EXPECT_FALSE(row.image.empty());
    // No glyph must also clear the picture left from before, or a reused row would keep its old
    // icon.
    renderer.setIcon(row, std::nullopt);
    EXPECT_TRUE(row.image.empty());
}
