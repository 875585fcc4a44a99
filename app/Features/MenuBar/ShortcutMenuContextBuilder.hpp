#pragma once
// The menu bar's side of a shortcut's context-menu rows: what a
// ShortcutMenu::Context holds for one shortcut, and the callbacks through
// which the chosen rows act.
//
// A shortcut of the showing bar: its edits go to the panel browser
// (record; without one they are written through LibraryStore::mutate), and
// it opens anchored on its tray item. A shortcut of another bar has no tray
// item and no open page: its edits are written into that bar's file at
// once, it opens without an anchor, and "Edit Shortcut…" first shows that
// bar.
//
// A fresh context is built on every call; nothing is cached. The callbacks
// hold the builder weakly and look the shortcut up again when they run, so
// a menu left open across an edit acts on the current shortcut, while
// isWindow and the resolved open mode stay as they were when it was built.
// Main thread only.

#include "Core/ShortcutMenu.hpp"
#include "Library/Bar.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Library/ShortcutChange.hpp"
#include "Platform/X11Placement.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellquin {

class LibraryStore;

class ShortcutMenuContextBuilder : public std::enable_shared_from_this<ShortcutMenuContextBuilder> {
public:
    using Anchor = std::optional<X11Placement::Point>;

    static std::shared_ptr<ShortcutMenuContextBuilder> make(LibraryStore& store);
    ShortcutMenuContextBuilder(const ShortcutMenuContextBuilder&) = delete;
    ShortcutMenuContextBuilder& operator=(const ShortcutMenuContextBuilder&) = delete;

    // The context of a shortcut of the showing bar; none when the showing
    // bar does not hold it (groups searched too).
    std::optional<ShortcutMenu::Context> context(ID<Shortcut> id);
    // The context of a shortcut of any bar; for the showing bar the one
    // above. None when that bar's file does not read or lacks the shortcut.
    std::optional<ShortcutMenu::Context> context(ID<Shortcut> id, ID<Bar> bar);

    // ShortcutMenu::rows of those contexts; empty where there is none.
    std::vector<ShortcutMenu::Row> rows(ID<Shortcut> id);
    std::vector<ShortcutMenu::Row> rows(ID<Shortcut> id, ID<Bar> bar);

    // What the builder reaches, assigned by its owner. Unset ones are
    // skipped as the notes say.
    // The app-wide browsing defaults (unset: the built-in ones).
    std::function<BrowsingDefaults()> defaults;
    // Whether a browser window shows the shortcut (unset: none does).
    std::function<bool(ID<Shortcut>)> isWindow;
    // Opens a shortcut at an anchor (the opener; unset: nothing opens).
    std::function<void(const Shortcut&, Anchor)> open;
    // The anchor of a shortcut of the showing bar (its tray item's).
    std::function<Anchor(ID<Shortcut>)> anchor;
    // The panel browser: records a change of a shortcut of the showing bar
    // (unset: the change is written through LibraryStore::mutate)...
    std::function<void(const ShortcutChange&, ID<Shortcut>)> record;
    // ...and writes what it holds at once, before an opening reads it.
    std::function<void()> persistPending;
    // Moves the page of a browser window into the panel, and the reverse.
    std::function<void(ID<Shortcut>)> moveToPanel;
    std::function<void(ID<Shortcut>)> moveToWindow;
    // Opens the shortcut editor on a shortcut of the showing bar.
    std::function<void(ID<Shortcut>)> editShortcut;
    // The installed apps the rows name (none: no apps).
    std::shared_ptr<const ShortcutMenu::Apps> apps;

private:
    explicit ShortcutMenuContextBuilder(LibraryStore& store) : store_(store) {}
    // The fields both kinds of bar fill alike.
    ShortcutMenu::Context base(const Shortcut& shortcut, const std::optional<Shortcut>& parent);
    void recordChange(const ShortcutChange& change, ID<Shortcut> id);
    void openMode(ID<Shortcut> id, OpenMode mode, bool wasWindow);
    void openShown(ID<Shortcut> id);
    void openOnBar(ID<Shortcut> id, ID<Bar> bar);

    LibraryStore& store_;
};

} // namespace vellquin
