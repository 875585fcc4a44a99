/*
 * Turns symbol names into bundled SVG pictures and paints them as black coverage. A name goes
 * through the hash index to a picture name, that goes through a cache of parsed SVG handles, and
 * the handle is rendered into the caller's Cairo context. Lookups that need no picture bytes stop
 * at the index, while those that read the resource bundle register it first. The tables, the index
 * and the handles are function statics, built on first use and kept until the process ends. The
 * handle cache has no lock of its own, so drawing has to stay on one thread at a time.
 */
#include "UI/SymbolRegistry.hpp"

#include "Platform/GObjectPtr.hpp"
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

// The resource bundle compiled from data/symbols/symbols.gresource.xml.
extern "C" void vellquin_symbols_register_resource(void);

namespace vellquin {

namespace {

// Has to equal the prefix under which the bundle was compiled, since resources are found by their
// full path: with another prefix the names would still resolve, but no picture would load.
constexpr std::string_view resourcePrefix = "/com/tessaloven/Vellquin/symbols/";

// Symbol name and the Adwaita icon (without "-symbolic.svg") that stands
// for it. Several names may share one picture.
const std::vector<std::pair<std::string, std::string>>& table() {
    // The left side is the key of the index and has to be unique: of two rows with the same name
    // only one would resolve, while names() would list both. The right side has to name a file in
    // the bundle, or the symbol counts as known and still draws nothing.
    static const std::vector<std::pair<std::string, std::string>> rows{
        {"globe", "web-browser"},
        {"network", "network-workgroup"},
        {"link", "insert-link"},
        {"safari", "find-location"},
        {"bookmark", "user-bookmarks"},
        {"bookmark.fill", "user-bookmarks"},
        {"magnifyingglass", "system-search"},
        {"arrow.up.forward.app", "send-to"},
        {"rectangle.on.rectangle", "edit-copy"},
        {"menubar.rectangle", "focus-top-bar"},
        {"macwindow", "focus-windows"},
        {"text.alignleft", "format-justify-left"},
        {"newspaper", "application-rss+xml"},
        {"quote.bubble", "chat-message-new"},
        {"chart.line.uptrend.xyaxis", "power-profile-performance"},
        {"message", "chat-message-new"},
        {"message.fill", "chat-message-new"},
        {"bubble.left", "chat-message-new"},
        {"bubble.left.and.bubble.right", "user-available"},
        {"envelope", "mail-unread"},
        {"envelope.fill", "mail-read"},
        {"paperplane", "mail-send"},
        {"paperplane.fill", "document-send"},
        {"phone", "call-start"},
        {"video", "camera-video"},
        {"person", "avatar-default"},
        {"person.fill", "avatar-default"},
        {"person.2", "system-users"},
        {"person.crop.circle", "user-info"},
        {"at", "mail-message-new"},
        {"megaphone", "audio-volume-high"},
        {"bell", "preferences-system-notifications"},
        {"bell.fill", "preferences-system-notifications"},
        {"briefcase", "emblem-documents"},
        {"briefcase.fill", "emblem-documents"},
        {"calendar", "x-office-calendar"},
        {"checklist", "checkbox-checked"},
        {"list.bullet", "view-list-bullet"},
        {"list.number", "view-list-ordered"},
        {"chart.bar", "x-office-spreadsheet"},
        {"chart.pie", "x-office-presentation"},
        {"clipboard", "edit-paste"},
        {"doc.on.clipboard", "edit-paste"},
        {"tray", "mail-send-receive"},
        {"tray.full", "mail-send-receive"},
        {"shippingbox", "package-x-generic"},
        {"creditcard", "auth-smartcard"},
        {"banknote", "auth-smartcard"},
        {"signature", "document-edit"},
        {"person.badge.clock", "appointment-soon"},
        {"folder", "folder"},
        {"folder.fill", "folder-open"},
        {"folder.badge.gearshape", "folder-templates"},
        {"doc", "text-x-generic"},
        {"doc.text", "x-office-document"},
        {"doc.richtext", "format-text-rich"},
        {"doc.zipper", "media-zip"},
        {"photo", "image-x-generic"},
        {"photo.on.rectangle", "emblem-photos"},
        {"film", "video-x-generic"},
        {"music.note", "audio-x-generic"},
        {"waveform", "multimedia-volume-control"},
        {"arrow.down.circle", "folder-download"},
        {"externaldrive", "drive-removable-media"},
        {"internaldrive", "drive-harddisk"},
        {"archivebox", "package-x-generic"},
        {"trash", "user-trash"},
        {"chevron.left.forwardslash.chevron.right", "format-text-plaintext"},
        {"terminal", "utilities-terminal"},
        {"terminal.fill", "utilities-terminal"},
        {"curlybraces", "text-x-generic"},
        {"hammer", "applications-engineering"},
        {"wrench.and.screwdriver", "applications-utilities"},
        {"ant", "applications-science"},
        {"ladybug", "error-correct"},
        {"cpu", "computer"},
        {"memorychip", "media-flash"},
        {"server.rack", "network-server"},
        {"point.3.connected.trianglepath.dotted", "network-wired"},
        {"square.stack.3d.up", "view-paged"},
        {"gearshape", "emblem-system"},
        {"gearshape.2", "system-run"},
        {"paintbrush", "applications-graphics"},
        {"paintpalette", "preferences-color"},
        {"pencil", "document-edit"},
        {"pencil.tip", "insert-text"},
        {"ruler", "document-page-setup"},
        {"square.on.circle", "preferences-desktop-appearance"},
        {"circle.grid.2x2", "view-app-grid"},
        {"rectangle.3.group", "view-grid"},
        {"wand.and.stars", "tools-check-spelling"},
        {"camera", "camera-photo"},
        {"eyedropper", "color-select"},
        {"scissors", "edit-cut"},
        {"crop", "zoom-fit-best"},
        {"textformat", "font-x-generic"},
        {"character.cursor.ibeam", "insert-text"},
        {"house", "user-home"},
        {"house.fill", "go-home"},
        {"bed.double", "night-light"},
        {"lamp.desk", "display-brightness"},
        {"cup.and.saucer", "emoji-food"},
        {"fork.knife", "emoji-food"},
        {"cart", "system-software-install"},
        {"gift", "emoji-objects"},
        {"heart", "emote-love"},
        {"heart.fill", "emote-love"},
        {"star", "non-starred"},
        {"star.fill", "starred"},
        {"flag", "emoji-flags"},
        {"leaf", "emoji-nature"},
        {"pawprint", "face-monkey"},
        {"airplane", "airplane-mode"},
        {"car", "emoji-travel"},
        {"bicycle", "emoji-activities"},
        {"figure.walk", "emoji-body"},
        {"sun.max", "weather-clear"},
        {"moon", "weather-clear-night"},
        {"cloud", "weather-overcast"},
        {"checkmark.circle", "emblem-ok"},
        {"checkmark.seal", "emblem-default"},
        {"xmark.circle", "process-stop"},
        {"exclamationmark.triangle", "dialog-warning"},
        {"questionmark.circle", "dialog-question"},
        {"info.circle", "dialog-information"},
        {"lock", "changes-prevent"},
        {"lock.open", "changes-allow"},
        {"shield", "security-high"},
        {"eye", "view-reveal"},
        {"eye.slash", "view-conceal"},
        {"bolt", "thunderbolt"},
        {"flame", "software-update-urgent"},
        {"sparkles", "semi-starred"},
        {"circle", "radio"},
        {"square", "checkbox"},
        {"triangle", "pan-up"},
        {"diamond", "emoji-symbols"},
        {"hexagon", "application-x-addon"},
        {"1.circle", "view-list-ordered"},
        {"2.circle", "view-list-ordered"},
        {"3.circle", "view-list-ordered"},
        {"a.circle", "font-select"},
        {"b.circle", "format-text-bold"},
        {"face.smiling", "face-smile"},
        {"sportscourt", "emoji-activities"},
        {"lightbulb", "dialog-information"},
        {"app.dashed", "application-x-executable"},
        {"square.grid.2x2", "view-app-grid"},
        {"accessibility", "preferences-desktop-accessibility"},
        {"arrow.triangle.2.circlepath", "emblem-synchronizing"},
        {"battery.100", "battery-level-100"},
        {"circle.lefthalf.filled", "preferences-desktop-appearance"},
        {"clock", "preferences-system-time"},
        {"clock.arrow.circlepath", "document-open-recent"},
        {"display", "video-display"},
        {"dock.rectangle", "preferences-desktop-multitasking"},
        {"dot.radiowaves.left.and.right", "network-wireless-hotspot"},
        {"gamecontroller", "input-gaming"},
        {"hand.raised", "preferences-system-privacy"},
        {"hourglass", "content-loading"},
        {"icloud", "folder-remote"},
        {"keyboard", "input-keyboard"},
        {"printer", "printer"},
        {"puzzlepiece.extension", "application-x-addon"},
        {"rectangle.and.hand.point.up.left", "input-touchpad"},
        {"speaker.wave.2", "audio-speakers"},
        {"square.and.arrow.up", "document-send"},
        {"touchid", "auth-fingerprint"},
        {"wifi", "network-wireless"},
        {"tablecells", "x-office-spreadsheet"},
        {"list.bullet.rectangle", "view-list"},
        {"n.square", "format-text-plaintext"},
        {"pencil.and.outline", "x-office-drawing"},
        {"plus.square.on.square", "tab-new"},
        {"character.bubble", "preferences-desktop-locale"},
        {"radio", "multimedia-player"},
        {"apple.logo", "start-here"},
        {"arrow.clockwise", "view-refresh"},
        {"arrow.down.circle.dotted", "folder-download"},
        {"arrow.down.circle.fill", "folder-download"},
        {"checkmark", "object-select"},
        {"checkmark.circle.fill", "emblem-ok"},
        {"chevron.down", "pan-down"},
        {"chevron.left", "pan-start"},
        {"chevron.right", "pan-end"},
        {"chevron.up", "pan-up"},
        {"circle.dashed", "content-loading"},
        {"ellipsis", "view-more-horizontal"},
        {"exclamationmark.circle", "dialog-error"},
        {"exclamationmark.triangle.fill", "dialog-warning"},
        {"eyeglasses", "face-glasses"},
        {"menubar.arrow.down.rectangle", "focus-top-bar"},
        {"plus", "list-add"},
        {"plus.rectangle.on.rectangle", "tab-new"},
        {"sidebar.left", "sidebar-show"},
        {"slash.circle", "action-unavailable"},
        {"slider.horizontal.below.rectangle", "preferences-system"},
        {"square.and.arrow.down", "document-save"},
        {"switch.2", "preferences-other"},
        {"tray.and.arrow.down", "mail-send-receive"},
        {"video.badge.checkmark", "camera-video"},
        {"xmark", "window-close"},
        {"xmark.circle.fill", "process-stop"},
        {"arrow.turn.down.right", "go-jump"},
        {"rectangle.stack", "view-paged"},
        {"slider.horizontal.3", "preferences-system"},
    };
    return rows;
}

// Gives the table's rows by name in one hash lookup, in place of a walk through the whole list.
// The order of the rows is lost here, which is why names() reads the table itself.
const std::unordered_map<std::string, std::string>& index() {
    static const std::unordered_map<std::string, std::string> map(table().begin(), table().end());
    return map;
}

using Handle = GObjectPtr<RsvgHandle>;

// Has to run before the first resource lookup here. Calling it again costs next to nothing, so
// each path that reads the bundle calls it for itself and none depends on another having run.
void registerBundle() {
    // Looked up through the process-wide registry, which waits for a
    // registration under way on another thread (GTK's loader threads also
    // register resources); the bundle's own getter can answer null then.
    static const bool registered = [] {
        vellquin_symbols_register_resource();
        // The value carries no meaning: it gives the static something to hold, and the language
        // runs a static's initializer once, with other threads waiting until it is done.
        return true;
    }();
    (void)registered;
}

// Parsed once per file for the life of the process; nullptr when the file
// is missing or does not parse.
RsvgHandle* handle(const std::string& file) {
    // The map owns the handles and callers only borrow them. Nothing is ever erased, so a returned
    // pointer stays valid, also when the map grows.
    static std::unordered_map<std::string, Handle> handles;
    // A stored null is a hit as well: a file that failed once is not looked up or parsed again.
    if (auto found = handles.find(file); found != handles.end()) return found->second.get();
    registerBundle();
    // Stays empty when the lookup finds nothing or the parser rejects the bytes, and is stored
    // that way below.
    Handle parsed;
    // For "star.fill" the caller passes "starred", so the path is the prefix followed by
    // "starred.svg".
    const std::string path = std::string(resourcePrefix) + file + ".svg";
    // The lookup hands over a reference, which g_autoptr drops on return. The parser has read the
    // data by then, so the handle does not need the bytes to live on.
    g_autoptr(GBytes) bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (bytes) {
        gsize size = 0;
        const auto* data = static_cast<const guint8*>(g_bytes_get_data(bytes, &size));
        parsed.reset(rsvg_handle_new_from_data(data, size, nullptr));
    }
    return handles.emplace(file, std::move(parsed)).first->second.get();
}

} // namespace

// Copies the first column once, so the returned reference stays valid for the life of the process.
// Names that share a picture are each listed.
const std::vector<std::string>& SymbolRegistry::names() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> names;
        for (const auto& row : table()) names.push_back(row.first);
        return names;
    }();
    return all;
}

// Answers from the index alone, without registering the bundle or checking that the file is in it.
// A path, and so a true contains(), means that the name is mapped, not that its picture loads.
std::optional<std::string> SymbolRegistry::resourcePath(std::string_view name) {
    const auto found = index().find(std::string(name));
    if (found == index().end()) return std::nullopt;
    return std::string(resourcePrefix) + found->second + ".svg";
}

// Splits the name at its dots, replaces the parts listed in the map and joins the rest unchanged
// with spaces. The name is not looked up in the table, so an unknown one gets words too:
// "doc.on.clipboard" gives "document on clipboard", and "person.2" gives "person 2".
std::string SymbolRegistry::words(std::string_view name) {
    // The parts of the other platform's names that are no words, or name
    // its own things.
    static const std::map<std::string, std::string, std::less<>> spoken = {
        {"fill", "filled"}, {"macwindow", "window"}, {"menubar", "panel"},
        {"safari", "compass"}, {"doc", "document"},   {"appwindow", "app window"},
    };
    std::string text;
    std::size_t start = 0;
    // For "star.fill", nine characters long, the first pass takes "star" at 0 to 4 and the second
    // "fill" at 5 to 9; start is then 10 and the loop ends. When start equals the size, after a
    // trailing dot or for an empty name, substr is still valid and gives an empty part.
    while (start <= name.size()) {
        std::size_t end = name.find('.', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        // Empty parts add neither a word nor a space, so "a..b" reads "a b" and an empty name
        // gives an empty text.
        if (!part.empty()) {
            if (!text.empty()) text += ' ';
            // The map's transparent comparison lets it be searched with the string_view directly,
            // without building a string for each part.
            const auto found = spoken.find(part);
            text += found != spoken.end() ? found->second : std::string(part);
        }
        start = end + 1;
    }
    return text;
}

// The same lookup as resourcePath(), without the prefix and the ending: "bookmark" and
// "bookmark.fill" both give "user-bookmarks".
std::optional<std::string> SymbolRegistry::pictureName(std::string_view name) {
    const auto found = index().find(std::string(name));
    if (found == index().end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> SymbolRegistry::svg(std::string_view name) {
    const std::optional<std::string> path = resourcePath(name);
    if (!path) return std::nullopt;
    // This may be the first use of the bundle in the process, as nothing need have been drawn
    // before; unregistered, the lookup below would find nothing.
    registerBundle();
    g_autoptr(GBytes) bytes = g_resources_lookup_data(path->c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (bytes == nullptr) return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // Copies the bytes by their length, so the result outlives the reference released on return.
    return std::string(data, size);
}

// An unknown name or an unusable file returns before the context is touched. After that, the
// context's state is saved and restored around the drawing, so the caller finds its source as it
// left it.
bool SymbolRegistry::draw(const Cairo::RefPtr<Cairo::Context>& context, std::string_view name, double x, double y,
                          double side) {
    const auto found = index().find(std::string(name));
    if (found == index().end()) return false;
    RsvgHandle* svg = handle(found->second);
    if (svg == nullptr) return false;
    cairo_t* cr = context->cobj();
    // The icon's own colours do not matter: its coverage becomes the mask of
    // a black fill.
    cairo_save(cr);
    // Sends the rendering to a temporary surface, so the icon's own colours never reach the
    // caller's target.
    cairo_push_group(cr);
    // The picture is scaled to fit this square, whatever size its file declares. A symbol of side
    // 16 centred in a 24 by 16 frame comes here with x = 4 and y = 0.
    const RsvgRectangle viewport{x, y, side, side};
    const bool drawn = rsvg_handle_render_document(svg, cr, &viewport, nullptr);
    // Popped whether or not the rendering worked, because each pushed group needs its pop before
    // the restore. The pattern now belongs to this function.
    cairo_pattern_t* coverage = cairo_pop_group(cr);
    // A failed rendering may have left part of a picture in the group; skipping the mask keeps it
    // off the target.
    if (drawn) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        // Only the group's alpha counts: a half-transparent grey pixel lands as half-transparent
        // black. This is what lets SymbolImage keep the result in an alpha-only surface and tint
        // it later.
        cairo_mask(cr, coverage);
    }
    cairo_pattern_destroy(coverage);
    cairo_restore(cr);
    return drawn;
}

} // namespace vellquin
