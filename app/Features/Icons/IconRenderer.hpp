#pragma once
// The one source of every shortcut image: tray items (18 pt), the menus of
// the app's own icon and of groups (16 pt) and the other views at their own
// sizes. A glyph is an image or a short text that the caller draws itself.
// One glyph is cached per shortcut and drawn again only when what it
// depends on changes (target, icon, tint, opacity, size, the web-site icon
// generation); a name change is not one of them.
//
// Images are Cairo image surfaces measured in points: each holds
// `IconRenderer::scale` pixels a point and carries that as its device scale,
// so drawing into it is in points. A template image is drawn in black and
// alpha only; menu rows show it in the desktop's foreground colour, which
// follows the dark or light setting: appearanceChanged() asks for a redraw.
// Every tray image is drawn here, as pixels. Main thread only.

#include "Library/Bookmark.hpp"
#include "Library/Shortcut.hpp"
#include "Platform/MenuModel.hpp"
#include "Platform/TrayPixmap.hpp"
#include "Support/CSSColor.hpp"
#include "Support/URL.hpp"

#include <cairomm/surface.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vellquin {

class RemoteIconStore;

class IconRenderer : public sigc::trackable {
public:
    // Pixels a point in every image the renderer makes.
    static constexpr int scale = 2;

    // A template image that a tray host can draw by name: a bundled symbol
    // (its registry name) or an icon of the installed theme (its name).
    struct Symbolic {
        bool bundled = false;
        std::string name;
        friend bool operator==(const Symbolic&, const Symbolic&) = default;
    };

    struct Image {
        // Format ARGB32, device scale `scale`.
        Cairo::RefPtr<Cairo::ImageSurface> surface;
        // Black and alpha only, shown in the foreground colour.
        bool isTemplate = false;
        // Set on a symbol's own image only: what is drawn from it is not
        // the named icon any more.
        std::optional<Symbolic> symbolic;

        // Size in points.
        double width() const;
        double height() const;
        // A new transparent image of that size in points (rounded up to
        // whole pixels).
        static Image blank(double width, double height, bool isTemplate = false);
    };

    class Glyph {
    public:
        static Glyph image(Image image) { return Glyph(std::move(image)); }
        // Up to three characters: letters, or an emoji without a colour.
        static Glyph text(std::string text) { return Glyph(std::move(text)); }

        bool isImage() const { return std::holds_alternative<Image>(value_); }
        const Image* asImage() const { return std::get_if<Image>(&value_); }
        const std::string* asText() const { return std::get_if<std::string>(&value_); }

    private:
        explicit Glyph(Image image) : value_(std::move(image)) {}
        explicit Glyph(std::string text) : value_(std::move(text)) {}
        std::variant<Image, std::string> value_;
    };

    // What the renderer uses of the web-site icon store: its generation and
    // the two lookups, each answering at once (none while a fetch runs).
    struct Remote {
        std::function<int()> generation;
        std::function<Cairo::RefPtr<Cairo::ImageSurface>(const URL& page)> favicon;
        std::function<Cairo::RefPtr<Cairo::ImageSurface>(const URL& address)> image;
        // The picture at the address failed to load (lately).
        std::function<bool(const URL& address)> failed;
    };

    explicit IconRenderer(Remote remote = {});
    // Over the app's web-site icon store, which must outlive the renderer.
    // Without fetching, only icons the store already holds are drawn: the
    // review screen's renderer, since a proposed page must not be contacted
    // before the person applies it.
    explicit IconRenderer(RemoteIconStore& remote, bool fetching = true);
    ~IconRenderer();

    // Where a stored bookmark of a file, folder or app points now; unset or
    // nothing: it does not resolve. The root gives the granted-folder access.
    std::function<std::optional<std::string>(const Bookmark&)> bookmarkPath;

    // The shortcut's icon at that size, from the cache when nothing it
    // depends on changed.
    Glyph glyph(const Shortcut& shortcut, double pointSize);
    // The picture at the address could not be loaded.
    bool pictureFailed(const URL& address) const { return remote_.failed && remote_.failed(address); }
    // A fetch of a picture or a site icon ended, well or not.
    sigc::signal<void()>& picturesArrived() { return picturesArrived_; }
    // Whether the page's site icon is there now (drawing a page would start
    // its fetch; so does asking).
    bool hasSiteIcon(const URL& page) const;
    // The shortcut's icon in the tray: as glyph(), except that a file or a
    // folder without an icon of its own shows the theme's symbolic form of
    // its icon, as a panel's other icons do (full colour is for menus and
    // windows).
    Glyph trayGlyph(const Shortcut& shortcut, double pointSize);

    // The glyph with a template image drawn in the current foreground with
    // a thin rim of the other one (no longer a template); anything else as
    // it is.
    Glyph solid(const Glyph& glyph) const;
    // The glyph with the playing mark: a dot in the top-right corner, black
    // with a white rim on an image that is not a template.
    static Glyph playing(const Glyph& glyph, double pointSize);
    // The glyph with a number badge in the bottom-right corner: on an image
    // that is not a template, black with a white rim and white digits.
    static Glyph numbered(const Glyph& glyph, int number, double pointSize);
    // A divider: a line 1 wide, centred in an image 5 wide; a template when
    // there is no colour.
    static Image dividerLine(const std::optional<CSSColor>& colour, double height, double opacity);

    // Foreground of template images and plain letters.
    static CSSColor foreground(bool dark);
    bool isDarkAppearance() const { return dark_; }
    // Tells appearanceChanged() when the value changes.
    void setDarkAppearance(bool dark);
    sigc::signal<void()>& appearanceChanged() { return appearanceChanged_; }

    // For the tray: the glyph `pixelSize` high (a wide image keeps its
    // proportions), a text glyph drawn as its letters or emoji centred in a
    // square, template images in the current foreground.
    TrayPixmap pixmap(const Glyph& glyph, int pixelSize) const;
    // For a menu row: PNG bytes of the glyph at its own size (a text glyph
    // as the menu glyph of its text at `pointSize`).
    std::vector<std::uint8_t> menuPNG(const Glyph& glyph, double pointSize = 16) const;
    // Puts the glyph on a menu row, or clears the row's image.
    void setIcon(MenuRow& item, const std::optional<Glyph>& glyph, double pointSize = 16) const;

    // The surface drawn for a tray item or a menu row with this foreground.
    static Cairo::RefPtr<Cairo::ImageSurface> flattened(const Image& image, const CSSColor& foreground);
    static TrayPixmap pixmap(const Glyph& glyph, int pixelSize, const CSSColor& foreground);
    static std::vector<std::uint8_t> png(const Image& image, const CSSColor& foreground);

private:
    struct Key {
        Target target;
        std::optional<IconOverride> icon;
        std::optional<IconTint> tint;
        std::optional<double> opacity;
        double pointSize;
        int generation;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Entry {
        Key key;
        Glyph glyph;
    };

    using Cache = std::unordered_map<ID<Shortcut>, Entry>;
    Glyph cached(Cache& cache, const Shortcut& shortcut, double pointSize,
                 Glyph (IconRenderer::*draw)(const Shortcut&, double));
    Glyph render(const Shortcut& shortcut, double pointSize);
    Glyph genericSymbol(std::string_view name, double pointSize);
    Glyph renderTray(const Shortcut& shortcut, double pointSize);

    Remote remote_;
    sigc::signal<void()> picturesArrived_;
    Cache cache_;
    Cache trayCache_;
    // The generic symbols by name and size, shared by every shortcut.
    std::map<std::pair<std::string, double>, Glyph> symbols_;
    bool dark_ = false;
    sigc::signal<void()> appearanceChanged_;
};

} // namespace vellquin
