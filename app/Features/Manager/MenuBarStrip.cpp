/*
 * Shows the library's panel shortcuts in a preview under a heading, with caption lines that come
 * and go with their number. Data runs in a circle: a drop on the preview changes the store, its
 * libraryChanged signal calls refresh(), and that hands the preview its new list. setEditing()
 * goes through refresh() as well.
 */
#include "Features/Manager/MenuBarStrip.hpp"

#include "Storage/LibraryStore.hpp"
#include "UI/SymbolImage.hpp"

namespace vellquin {

namespace {

// The label is managed, so the container it is appended to owns it. Markup and underlines are off,
// so the text shows literally.
Gtk::Label* stripCaption(const char* text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_use_markup(false);
    label->set_use_underline(false);
    label->set_xalign(0);
    label->set_wrap(true);
    label->add_css_class("caption");
    return label;
}

} // namespace

MenuBarStrip::MenuBarStrip(LibraryStore& store, IconRenderer& icons, sigc::signal<void()>* iconsArrived)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 8), store_(store), preview_(icons),
      warning_(Gtk::Orientation::HORIZONTAL, 6) {
    add_css_class("menu-bar-strip");
    set_hexpand(true);

    // Its icons are drawn at its right end and its warning wraps: with the
    // editor open they stay left of the drawer rather than under it.
    add_css_class("manager-page-beside-drawer");
    auto* title = stripCaption(heading);
    title->add_css_class("dim-label");
    append(*title);
    append(preview_);

    none_.set_text(noneCaption);
    none_.set_use_markup(false);
    none_.set_xalign(0);
    none_.set_wrap(true);
    none_.add_css_class("caption");
    none_.add_css_class("dim-label");
    append(none_);

    warning_.add_css_class("menu-bar-strip-warning");
    warning_.append(*Gtk::make_managed<SymbolImage>("exclamationmark.triangle", 12, 14));
    warning_.append(*stripCaption(roomWarning));
    append(warning_);

    // Looks onEdit up at each click, so the owner may set it after construction.
    preview_.onEdit = [this](const Shortcut& shortcut) {
        if (onEdit) onEdit(shortcut);
    };
    preview_.onReorder = [this](ID<Shortcut> moving, ID<Shortcut> target) {
        // The store writes only when the order changed.
        store_.mutate([&](Library& library) { library.moveToPositionOf(moving, target); });
    };
    connections_.push_back(store_.libraryChanged().connect(sigc::mem_fun(*this, &MenuBarStrip::refresh)));
    // New icons change the drawing but not the list, so a redraw is enough.
    if (iconsArrived) connections_.push_back(iconsArrived->connect([this] { preview_.queue_draw(); }));
    // The signal reports later changes; this fills the strip the first time.
    refresh();
}

MenuBarStrip::~MenuBarStrip() {
    // The signals' owners may outlive the strip, and the iconsArrived lambda holds a bare `this`.
    for (auto& connection : connections_) connection.disconnect();
}

void MenuBarStrip::setEditing(std::optional<ID<Shortcut>> editing) {
    editing_ = editing;
    refresh();
}

void MenuBarStrip::refresh() {
    const std::vector<Shortcut>& topLevel = store_.library().shortcuts;
    std::vector<Shortcut> shown = MenuBarPreviewRules::shown(topLevel);
    none_.set_visible(shown.empty());
    warning_.set_visible(MenuBarPreviewRules::warns(shown.size()));
    // Moves the list away, so it comes after the checks that read its size.
    preview_.set(std::move(shown), editing_);
    set_visible(!topLevel.empty());
}

} // namespace vellquin
