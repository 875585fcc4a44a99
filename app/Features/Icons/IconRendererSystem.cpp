// Icons the desktop knows: installed apps (their desktop entries' icons),
// files and folders, content types, the handler of a URI scheme. Looked up
// through GIO and drawn from GTK's icon theme.

#include "Features/Icons/IconRendererParts.hpp"
#include "Platform/GObjectPtr.hpp"
#include "Links/AppAliases.hpp"
#include "Platform/AppInfo.hpp"
#include "Support/FileContents.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vellquin::IconParts {

namespace {

// Icon files are small; a larger one is not drawn.
constexpr std::size_t maxIconFileSize = 16u << 20;

// The size test comes first because the subtraction is unsigned: for "a" and ".svg", 1 - 4 would
// wrap to a huge position and compare would throw.
bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// An icon file (SVG or any format gdk-pixbuf reads) drawn side × side.
std::optional<IconRenderer::Image> picture(GFile* file, double side) {
    // A file on disk is read without blocking (an icon path may name a
    // named pipe); GTK's own resources are in memory already.
    std::string bytes;
    g_autofree char* path = g_file_get_path(file);
    // Only a file with a local path takes the first branch; a GTK resource has none and is loaded
    // through GIO.
    if (path) {
        FileContents::Result read = FileContents::read(path, maxIconFileSize);
        if (!read.hasBytes()) return std::nullopt;
        bytes = std::move(read.bytes);
    } else {
        g_autofree char* loaded = nullptr;
        gsize size = 0;
        if (!g_file_load_contents(file, nullptr, &loaded, &size, nullptr, nullptr)) return std::nullopt;
        // The length is passed because image data may hold zero bytes, which would end a plain C
        // string early.
        bytes.assign(loaded, size);
    }
    // This points into `bytes`, which must stay alive and unchanged until the drawing is done: the
    // memory stream below neither copies nor frees it.
    const char* contents = bytes.data();
    const gsize length = bytes.size();
    auto image = IconRenderer::Image::blank(side, side);
    auto cr = context(image);
    g_autofree char* name = g_file_get_basename(file);
    const std::string base = name ? name : "";
    // The ending of the name alone picks the decoder, and case counts: "a.SVG" goes to gdk-pixbuf.
    if (endsWith(base, ".svg") || endsWith(base, ".svgz")) {
        GObjectPtr<RsvgHandle> svg(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(contents), length, nullptr));
        if (!svg) return std::nullopt;
        // The viewport is in points like the context; librsvg fits the drawing into it with its
        // proportions kept.
        const RsvgRectangle viewport{0, 0, side, side};
        if (!rsvg_handle_render_document(svg.get(), cr->cobj(), &viewport, nullptr)) return std::nullopt;
    } else {
        // Rounded up so that a fractional size never loses a pixel: at a scale of 2, a side of 8.3
        // gives 17 pixels.
        const int pixels = int(std::ceil(side * IconRenderer::scale));
        GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_data(contents, gssize(length), nullptr));
        // TRUE keeps the proportions, so one side may come out shorter than `pixels`.
        GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_stream_at_scale(stream.get(), pixels, pixels, TRUE, nullptr, nullptr));
        if (!pixbuf) return std::nullopt;
        // Back to points for the centring. With side 16 and a scale of 2, a 64 × 32 picture loads
        // as 32 × 16 pixels, which is 16 × 8 points, and starts (16 - 8) / 2 * 2 = 8 pixels down.
        const double width = gdk_pixbuf_get_width(pixbuf.get()) / double(IconRenderer::scale);
        const double height = gdk_pixbuf_get_height(pixbuf.get()) / double(IconRenderer::scale);
        // Undoes the context's scale so that one unit is one pixel and the pixbuf is not
        // resampled; the offsets below are multiplied by the scale for the same reason.
        cr->scale(1.0 / IconRenderer::scale, 1.0 / IconRenderer::scale);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_cairo_set_source_pixbuf(cr->cobj(), pixbuf.get(), (side - width) / 2 * IconRenderer::scale,
                                    (side - height) / 2 * IconRenderer::scale);
        G_GNUC_END_IGNORE_DEPRECATIONS
        cr->paint();
    }
    // Cairo may hold drawing back, so it is finished before anyone reads the pixels directly.
    image.surface->flush();
    return image;
}

// Turns any GIcon into a file for picture() to draw. A file icon is handled before the display is
// asked for, so it works without one; other icons go through the display's theme.
std::optional<IconRenderer::Image> iconImage(GIcon* icon, double side) {
    if (icon == nullptr) return std::nullopt;
    if (G_IS_FILE_ICON(icon)) return picture(g_file_icon_get_file(G_FILE_ICON(icon)), side);
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::nullopt;
    GtkIconTheme* theme = gtk_icon_theme_get_for_display(display);
    if (!gtk_icon_theme_has_gicon(theme, icon)) return std::nullopt;
    const int pixels = int(std::ceil(side * IconRenderer::scale));
    // The size is already in device pixels, hence the scale of 1; passing the real scale as well
    // would apply it twice.
    GObjectPtr<GtkIconPaintable> paintable(
        gtk_icon_theme_lookup_by_gicon(theme, icon, pixels, 1, GTK_TEXT_DIR_NONE, GtkIconLookupFlags(0)));
    if (!paintable) return std::nullopt;
    GObjectPtr<GFile> file(gtk_icon_paintable_get_file(paintable.get()));
    if (!file) return std::nullopt;
    return picture(file.get(), side);
}

// The first "-symbolic" name of a themed icon that the theme has, drawn as
// a template that carries the name. A name only GTK's own resources hold
// is drawn but not named: another toolkit's host would not find it.
std::optional<IconRenderer::Image> symbolicImage(GIcon* icon, double side) {
    if (icon == nullptr || !G_IS_THEMED_ICON(icon)) return std::nullopt;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::nullopt;
    GtkIconTheme* theme = gtk_icon_theme_get_for_display(display);
    const int pixels = int(std::ceil(side * IconRenderer::scale));
    // The names are tried in the icon's own order, and a name that fails at any step gives way to
    // the next instead of ending the search.
    for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon)); name && *name; ++name) {
        if (!endsWith(*name, "-symbolic") || !gtk_icon_theme_has_icon(theme, *name)) continue;
        GObjectPtr<GtkIconPaintable> paintable(
            gtk_icon_theme_lookup_icon(theme, *name, nullptr, pixels, 1, GTK_TEXT_DIR_NONE, GtkIconLookupFlags(0)));
        if (!paintable) continue;
        GObjectPtr<GFile> file(gtk_icon_paintable_get_file(paintable.get()));
        if (!file) continue;
        auto image = picture(file.get(), side);
        if (!image) continue;
        image->isTemplate = true;
        if (g_file_is_native(file.get())) image->symbolic = IconRenderer::Symbolic{false, *name};
        return image;
    }
    return std::nullopt;
}

// Only the name is looked at, so the file need not exist: "notes.txt" gives "text/plain".
std::string guessedType(const std::string& fileName) {
    gboolean uncertain = FALSE;
    g_autofree char* type = g_content_type_guess(fileName.c_str(), nullptr, 0, &uncertain);
    return type ? type : "application/octet-stream";
}

// The desktop ids an app may be installed under: its alias row's ids or
// default handler, then the id itself.
std::vector<std::string> desktopIDs(const std::string& appID) {
    std::vector<std::string> ids;
    if (const AppAliases::Alias* alias = AppAliases::find(appID)) {
        ids = alias->desktopIDs;
        if (alias->defaultHandler) {
            // A default handler is named either by a URI scheme or by a content type; when the
            // desktop has no app for it, nothing is added.
            const auto& handler = *alias->defaultHandler;
            auto id = handler.kind == AppAliases::DefaultHandler::Kind::uriScheme
                          ? AppInfo::defaultForURIScheme(handler.name)
                          : AppInfo::defaultForType(handler.name);
            if (id) ids.push_back(*id);
        }
    }
    std::string own = appID;
    // Cuts the 8 characters of ".desktop", so "org.gnome.Maps.desktop" is tried as
    // "org.gnome.Maps". This id is added even without an alias, so the list is never empty.
    if (endsWith(own, ".desktop")) own.resize(own.size() - 8);
    ids.push_back(own);
    return ids;
}

} // namespace

std::optional<IconRenderer::Image> appIcon(const std::string& appID, double side) {
    if (appID.empty()) return std::nullopt;
    for (const auto& id : desktopIDs(appID)) {
        // The first id whose icon can be drawn wins. The holder returned by icon() lives until
        // iconImage() has returned, so the bare pointer stays valid.
        if (auto image = iconImage(AppInfo::icon(id).get(), side)) return image;
    }
    return std::nullopt;
}

// A desktop entry is tried as an app first; if its icon cannot be drawn, it gets the icon of an
// ordinary file. A path that cannot be queried gives nothing.
std::optional<IconRenderer::Image> pathIcon(const std::string& path, double side) {
    if (endsWith(path, ".desktop")) {
        if (auto image = iconImage(AppInfo::iconAt(path).get(), side)) return image;
    }
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_ICON, G_FILE_QUERY_INFO_NONE,
                                            nullptr, nullptr));
    if (!info) return std::nullopt;
    // The icon belongs to `info`, which must outlive this call.
    return iconImage(g_file_info_get_icon(info.get()), side);
}

std::optional<IconRenderer::Image> typeIcon(const std::string& contentType, double side) {
    GObjectPtr<GIcon> icon(g_content_type_get_icon(contentType.c_str()));
    return iconImage(icon.get(), side);
}

std::optional<IconRenderer::Image> fileNameIcon(const std::string& fileName, double side) {
    // A guessed type may have no icon in the theme; the generic binary type is then the last
    // resort.
    if (auto image = typeIcon(guessedType(fileName), side)) return image;
    return typeIcon("application/octet-stream", side);
}

// Unlike pathIcon(), this has no case for desktop entries: they get the symbol of their file type.
std::optional<IconRenderer::Image> symbolicPathIcon(const std::string& path, double side) {
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_SYMBOLIC_ICON,
                                            G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (!info) return std::nullopt;
    return symbolicImage(g_file_info_get_symbolic_icon(info.get()), side);
}

std::optional<IconRenderer::Image> symbolicTypeIcon(const std::string& contentType, double side) {
    // The call returns a reference of our own, which the holder releases; the icon from a file's
    // info above is only borrowed.
    GObjectPtr<GIcon> icon(g_content_type_get_symbolic_icon(contentType.c_str()));
    return symbolicImage(icon.get(), side);
}

std::optional<IconRenderer::Image> symbolicFileNameIcon(const std::string& fileName, double side) {
    if (auto image = symbolicTypeIcon(guessedType(fileName), side)) return image;
    return symbolicTypeIcon("application/octet-stream", side);
}

std::optional<IconRenderer::Image> schemeHandlerIcon(const std::string& scheme, double side) {
    if (scheme.empty()) return std::nullopt;
    // Goes from scheme to the default app's id, then to that app's icon; either step may end with
    // nothing.
    const auto id = AppInfo::defaultForURIScheme(scheme);
    if (!id) return std::nullopt;
    return iconImage(AppInfo::icon(*id).get(), side);
}

} // namespace vellquin::IconParts
