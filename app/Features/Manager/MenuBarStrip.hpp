#pragma once
// The strip above a bar's outline: the heading "In the panel", the mock
// panel tray (MenuBarPreview) with the shortcuts the shown bar puts there,
// and up to two caption lines: one when no shortcut is in the panel, an
// orange warning from nine on. It stands only while the shown library has a
// top-level shortcut, follows the store's library as it changes, and
// reorders through one LibraryStore::mutate per drop. Main thread only.

#include "Features/Icons/IconRenderer.hpp"
#include "Features/Manager/MenuBarPreview.hpp"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <vector>

namespace vellquin {

class LibraryStore;

class MenuBarStrip : public Gtk::Box {
public:
    static constexpr const char* heading = "In the panel";
    static constexpr const char* noneCaption =
        "None of your shortcuts has an icon in the panel yet. The switch beside a row puts one there.";
    static constexpr const char* roomWarning = "The panel may not have room for all of these.";

    // The store and the renderer must outlive the strip; `iconsArrived`
    // (may be null) is told when web-site icons arrive.
    MenuBarStrip(LibraryStore& store, IconRenderer& icons, sigc::signal<void()>* iconsArrived = nullptr);
    ~MenuBarStrip() override;

    // A click on an icon: the shortcut, to be opened in the editor.
    std::function<void(const Shortcut&)> onEdit;
    // The shortcut open in the editor, highlighted.
    void setEditing(std::optional<ID<Shortcut>> editing);

    MenuBarPreview& preview() { return preview_; }
    Gtk::Label& noneLabel() { return none_; }
    Gtk::Box& warningLine() { return warning_; }

private:
    void refresh();

    LibraryStore& store_;
    MenuBarPreview preview_;
    Gtk::Label none_;
    Gtk::Box warning_;
    std::optional<ID<Shortcut>> editing_;
    std::vector<sigc::connection> connections_;
};

} // namespace vellquin
