/*
 * Turns a shortcut into a glyph, and a glyph into the pixels or PNG bytes that the tray and menu
 * rows take. glyph() and trayGlyph() go through cached(), which runs render() or renderTray() only
 * when the stored key differs. Drawing tries the most specific picture first: the shortcut's own
 * icon, then a site icon, then one for the kind of target, then a generic symbol. Templates stay
 * uncoloured in the caches and get the foreground only on output, in flattened() or solid(), so a
 * switch between dark and light discards no cached glyph.
 */
#include "Features/Icons/IconRenderer.hpp"

#include "Features/Icons/IconColour.hpp"
#include "Features/Icons/IconRendererParts.hpp"
#include "Features/Icons/MenuGlyph.hpp"
#include "Features/Icons/RemoteIconStore.hpp"
#include "Features/Icons/SiteIconImage.hpp"
#include "Links/WebAddress.hpp"
#include "Support/Unicode.hpp"

#include <cmath>
#include <filesystem>
#include <utility>

namespace vellquin {

namespace {

using Image = IconRenderer::Image;
using Glyph = IconRenderer::Glyph;

// A picture from outside: copied, side × side, not a template, greyscale
// first when monochrome.
Glyph pictureGlyph(const Cairo::RefPtr<Cairo::ImageSurface>& picture, double side, bool monochrome) {
    // The picture fills the square whatever its proportions: 64 × 32 at 18 points is scaled by
    // about 0.28 across and 0.56 down.
    Image image = IconParts::sized(picture, side);
    return Glyph::image(monochrome ? IconParts::greyscale(image) : image);
}

// The address whose scheme picks a link's icon: a blank address of a link
// made from a template takes the template's scheme.
std::optional<URL> iconAddress(const URLTarget& link) {
    if (link.url.text() == WebAddress::blank && link.templateAddress) {
        const std::string& text = *link.templateAddress;
        if (auto colon = text.find(':'); colon != std::string::npos) {
            if (auto url = URL::parse(text.substr(0, colon) + "://")) return url;
        }
    }
    return link.url;
}

} // namespace

// A default Remote leaves its functions empty, so each use of one tests it first; calling an empty
// std::function throws.
IconRenderer::IconRenderer(Remote remote) : remote_(std::move(remote)) {}

// The lambdas copy the fetching flag, so it is fixed for the renderer's life and render() need not
// know which kind of lookup it makes. They hold the store by reference.
IconRenderer::IconRenderer(RemoteIconStore& remote, bool fetching)
    : IconRenderer(Remote{
          [&remote] { return remote.generation(); },
          [&remote, fetching](const URL& page) {
              return remote.favicon(page, fetching ? RemoteIconStore::Fetching::allowed : RemoteIconStore::Fetching::never);
          },
          [&remote, fetching](const URL& address) {
              return remote.image(address, fetching ? RemoteIconStore::Fetching::allowed : RemoteIconStore::Fetching::never);
          },
          [&remote](const URL& address) { return remote.hasFailed(address); },
      }) {
    // The renderer is trackable: the connection ends with it.
    remote.generationChanged().connect(sigc::mem_fun(picturesArrived_, &sigc::signal<void()>::emit));
}

IconRenderer::~IconRenderer() = default;

IconRenderer::Glyph IconRenderer::genericSymbol(std::string_view name, double pointSize) {
    // Drawn once per name and size: a bar of thousands of pages shows one
    // globe thousands of times.
    auto key = std::make_pair(std::string(name), pointSize);
    if (auto found = symbols_.find(key); found != symbols_.end()) return found->second;
    // The generic symbols are bundled; a blank template stands in should
    // one ever fail to draw.
    std::optional<Image> image = IconParts::symbol(name, pointSize);
    Glyph drawn = Glyph::image(image ? *image : Image::blank(pointSize, pointSize, true));
    symbols_.emplace(std::move(key), drawn);
    return drawn;
}

IconRenderer::Glyph IconRenderer::cached(Cache& cache, const Shortcut& shortcut, double pointSize,
                                         Glyph (IconRenderer::*draw)(const Shortcut&, double)) {
    // The values follow the order of Key's fields. The generation is read before drawing, so if it
    // rises meanwhile the entry counts as stale on the next call. A new generation redraws every
    // shortcut once when next asked for, with or without a site icon.
    Key key{shortcut.target, shortcut.icon,      shortcut.iconTint,
            shortcut.iconOpacity, pointSize, remote_.generation ? remote_.generation() : 0};
    // There is one entry per shortcut in each cache: asking for 18 points after 16 replaces the
    // entry.
    if (auto found = cache.find(shortcut.id); found != cache.end() && found->second.key == key) {
        return found->second.glyph;
    }
    Glyph drawn = (this->*draw)(shortcut, pointSize);
    cache.insert_or_assign(shortcut.id, Entry{std::move(key), drawn});
    return drawn;
}

IconRenderer::Glyph IconRenderer::glyph(const Shortcut& shortcut, double pointSize) {
    return cached(cache_, shortcut, pointSize, &IconRenderer::render);
}

IconRenderer::Glyph IconRenderer::trayGlyph(const Shortcut& shortcut, double pointSize) {
    const Target& target = shortcut.target;
    const bool file = target.kind() == Target::Kind::file || target.kind() == Target::Kind::folder;
    if (!file || shortcut.icon) return glyph(shortcut, pointSize);
    // The symbolic form needs a cache of its own: its key equals that of the full-colour glyph at
    // the same size, so in one shared cache each would be returned for the other.
    return cached(trayCache_, shortcut, pointSize, &IconRenderer::renderTray);
}

// Called through trayGlyph() only, which has checked that the target is a file or folder, so
// fileTarget() can be dereferenced, and that no icon is set. The tint is not read here.
IconRenderer::Glyph IconRenderer::renderTray(const Shortcut& s, double p) {
    const FileTarget& file = *s.target.fileTarget();
    const bool folder = s.target.kind() == Target::Kind::folder;
    std::optional<Image> image;
    if (bookmarkPath) {
        if (auto path = bookmarkPath(file.bookmark)) image = IconParts::symbolicPathIcon(*path, p);
    }
    // When the bookmark gives no icon, the type still can: a folder by its MIME type, a file by
    // the last part of its stored path, so "/data/report.pdf" is looked up as "report.pdf".
    if (!image) {
        image = folder ? IconParts::symbolicTypeIcon("inode/directory", p)
                       : IconParts::symbolicFileNameIcon(
                             std::filesystem::path(file.bookmark.displayPath).filename().string(), p);
    }
    if (image) return Glyph::image(*image);
    return genericSymbol(folder ? "folder" : "doc", p);
}

bool IconRenderer::hasSiteIcon(const URL& page) const {
    return remote_.favicon && static_cast<bool>(remote_.favicon(page));
}

// Each step returns as soon as it has an image; one that finds nothing falls through to the next,
// and the generic symbols at the end ensure that there is a glyph to return.
IconRenderer::Glyph IconRenderer::render(const Shortcut& s, double p) {
    std::optional<CSSColor> colour;
    bool monochrome = false;
    if (s.iconTint) {
        // Hex text that fromHex() rejects leaves the colour empty, and the icon is then drawn as
        // if it had no colour tint.
        if (auto hex = s.iconTint->hex()) colour = IconColour::fromHex(*hex);
        monochrome = s.iconTint->kind() == IconTint::Kind::monochrome;
    }
    const Target& target = s.target;

    if (s.icon) {
        const IconOverride& icon = *s.icon;
        switch (icon.kind()) {
        case IconOverride::Kind::symbol:
            if (auto image = IconParts::symbol(icon.text(), p)) {
                // The tinted copy is not a template, so it keeps its colour where an untinted
                // symbol would take the foreground.
                return Glyph::image(colour ? IconParts::tinted(*image, *colour) : *image);
            }
            break;
        case IconOverride::Kind::emoji: {
            const std::string text = Unicode::prefix(icon.text(), IconOverride::textLimit);
            if (colour && icon.takesColour()) return Glyph::image(IconParts::tintedText(text, *colour, p));
            return Glyph::text(text);
        }
        case IconOverride::Kind::image:
            // While the picture is being fetched the lookup gives none, and the target's own icon
            // is shown. That glyph is cached, but the store's next generation makes the key differ
            // and the picture is looked up again.
            if (icon.imageURL() && remote_.image) {
                if (auto picture = remote_.image(*icon.imageURL())) return pictureGlyph(picture, p, monochrome);
            }
            break;
        }
    }

    const URLTarget* link = target.urlTarget();
    // A shortcut with an icon of its own skips the site icon even when that icon could not be
    // drawn; it goes on to the symbol for its kind.
    if (link && !s.icon && link->supportsPopover() && remote_.favicon) {
        if (auto picture = remote_.favicon(link->url)) return pictureGlyph(picture, p, monochrome);
    }

    const AppTarget* app = target.appTarget();
    // This comes before the switch because the app case there would return the same icon in full
    // colour.
    if (monochrome && app) {
        if (auto image = IconParts::appIcon(app->bundleID, p)) return Glyph::image(IconParts::greyscale(*image));
    }

    auto resolved = [this](const Bookmark& bookmark) -> std::optional<std::string> {
        return bookmarkPath ? bookmarkPath(bookmark) : std::nullopt;
    };

    switch (target.kind()) {
    case Target::Kind::app: {
        if (auto image = IconParts::appIcon(app->bundleID, p)) return Glyph::image(*image);
        if (app->bookmark) {
            if (auto path = resolved(*app->bookmark)) {
                if (auto image = IconParts::pathIcon(*path, p)) return Glyph::image(*image);
            }
        }
        return genericSymbol("app.dashed", p);
    }
    case Target::Kind::file:
    case Target::Kind::folder: {
        const FileTarget& file = *target.fileTarget();
        const bool folder = target.kind() == Target::Kind::folder;
        std::optional<Image> image;
        if (auto path = resolved(file.bookmark)) image = IconParts::pathIcon(*path, p);
        if (!image) {
            image = folder ? IconParts::typeIcon("inode/directory", p)
                           : IconParts::fileNameIcon(
                                 std::filesystem::path(file.bookmark.displayPath).filename().string(), p);
        }
        if (image) return Glyph::image(*image);
        return genericSymbol(folder ? "folder" : "doc", p);
    }
    case Target::Kind::url: {
        const std::optional<URL> address = iconAddress(*link);
        const std::string scheme = address ? address->schemeLowercased().value_or("") : "";
        // Web addresses stop here, before the handler lookup, so a page without a site icon shows
        // the globe and not the icon of the program that opens web links.
        if (scheme == "http" || scheme == "https") return genericSymbol("globe", p);
        if (auto image = IconParts::schemeHandlerIcon(scheme, p)) return Glyph::image(*image);
        return genericSymbol("link", p);
    }
    case Target::Kind::group:
        return genericSymbol("square.grid.2x2", p);
    case Target::Kind::divider:
        // The line is slightly shorter than the icon: 18 points give 17.1, rounded to 17. Opacity
        // is read here alone among the drawing steps, and an unset one means fully opaque.
        return Glyph::image(dividerLine(colour, std::round(p * 0.95), s.iconOpacity.value_or(1)));
    }
    return genericSymbol("app.dashed", p);
}

CSSColor IconRenderer::foreground(bool dark) {
    // Adwaita's light text on dark panels and dark text on light ones.
    return dark ? CSSColor(0xee / 255.0, 0xee / 255.0, 0xec / 255.0, 1)
                : CSSColor(0x2e / 255.0, 0x34 / 255.0, 0x36 / 255.0, 1);
}

void IconRenderer::setDarkAppearance(bool dark) {
    if (dark == dark_) return;
    // Set before the signal goes out, so a listener that redraws at once already gets the new
    // foreground.
    dark_ = dark;
    appearanceChanged_.emit();
}

// A template is used as a mask: only its alpha counts, and the colour is painted through it. Any
// other image returns its own surface, not a copy, so callers must not draw on the result.
Cairo::RefPtr<Cairo::ImageSurface> IconRenderer::flattened(const Image& image, const CSSColor& colour) {
    if (!image.isTemplate) return image.surface;
    Image result = Image::blank(image.width(), image.height());
    auto cr = IconParts::context(result);
    cr->set_source_rgba(colour.red, colour.green, colour.blue, colour.alpha);
    cr->mask(image.surface, 0, 0);
    result.surface->flush();
    return result.surface;
}

IconRenderer::Glyph IconRenderer::solid(const Glyph& glyph) const {
    const Image* image = glyph.asImage();
    if (image == nullptr || !image->isTemplate) return glyph;
    // A rim in the other foreground keeps the shape on a panel of either
    // colour, since the host cannot colour it.
    Image drawn = Image::blank(image->width(), image->height());
    auto cr = IconParts::context(drawn);
    const CSSColor rim = foreground(!dark_), ink = foreground(dark_);
    cr->set_source_rgba(rim.red, rim.green, rim.blue, rim.alpha);
    constexpr double r = 0.75;
    // The shape is stamped in eight directions, 0.75 points or 1.5 pixels along each axis, and the
    // ink goes on top last, leaving the rim visible only around the edges. The image does not
    // grow, so the rim needs the empty margin that symbol() leaves.
    for (auto [dx, dy] : {std::pair{-r, 0.0}, {r, 0.0}, {0.0, -r}, {0.0, r}, {-r, -r}, {r, r}, {-r, r}, {r, -r}}) {
        cr->mask(image->surface, dx, dy);
    }
    cr->set_source_rgba(ink.red, ink.green, ink.blue, ink.alpha);
    cr->mask(image->surface, 0, 0);
    drawn.surface->flush();
    return Glyph::image(drawn);
}

TrayPixmap IconRenderer::pixmap(const Glyph& glyph, int pixelSize, const CSSColor& colour) {
    if (pixelSize <= 0) return {};
    Cairo::RefPtr<Cairo::ImageSurface> source;
    if (const auto* image = glyph.asImage()) {
        source = flattened(*image, colour);
    } else {
        source = MenuGlyph::image(*glyph.asText(), 16, colour).surface;
    }
    const int height = pixelSize;
    // The width follows the source's proportions: 64 × 32 pixels at a height of 22 gives 64 × 22 /
    // 32 = 44. The lower bounds prevent a division by zero and an empty surface.
    const int width =
        std::max(1, int(std::lround(double(source->get_width()) * pixelSize / std::max(1, source->get_height()))));
    auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, width, height);
    auto cr = Cairo::Context::create(surface);
    double sx = 1, sy = 1;
    // Cairo measures a source in its own points, so the device scale is divided out first: 36
    // pixels at scale 2 are 18 points, and a height of 22 needs a factor of 22 / 18. The new
    // surface has scale 1, one unit a pixel.
    cairo_surface_get_device_scale(source->cobj(), &sx, &sy);
    cr->scale(width / (source->get_width() / sx), height / (source->get_height() / sy));
    cr->set_source(source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
    cr->paint();
    // Pending drawing must be finished before the pixels are read directly.
    surface->flush();
    return TrayPixmap::fromCairoARGB32(surface->get_data(), width, height, surface->get_stride());
}

TrayPixmap IconRenderer::pixmap(const Glyph& glyph, int pixelSize) const {
    return pixmap(glyph, pixelSize, foreground(dark_));
}

std::vector<std::uint8_t> IconRenderer::png(const Image& image, const CSSColor& colour) {
    // Through Cairo's own writer: cairomm's frees its callback twice when
    // a surface is written a second time, and cached glyphs are.
    const auto bytes = SiteIconImage::png(flattened(image, colour));
    // An empty result is also what setIcon() stores for a row without a glyph, so a failed write
    // shows no image.
    if (!bytes) return {};
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::vector<std::uint8_t> IconRenderer::menuPNG(const Glyph& glyph, double pointSize) const {
    const CSSColor colour = foreground(dark_);
    if (const auto* image = glyph.asImage()) return png(*image, colour);
    // The letters are drawn in the colour already; png() applies it again only if the menu glyph
    // is a template.
    return png(MenuGlyph::image(*glyph.asText(), pointSize, colour), colour);
}

void IconRenderer::setIcon(MenuRow& item, const std::optional<Glyph>& glyph, double pointSize) const {
    item.image = glyph ? menuPNG(*glyph, pointSize) : std::vector<std::uint8_t>{};
}

} // namespace vellquin
