#pragma once
// The drop panel's content: the drop inbox in one of three faces. Inviting:
// "Drop to add" and the showing bar. Asking: the waiting shortcuts (each
// with a button that leaves it out), the bar they go to (when there are two
// or more bars), the menu-bar switch, Cancel and Add (the default: Return
// presses it). Added: a short confirmation. The whole view takes drops of
// files and links, which go to onDrop.
//
// It keeps no state of its own: every change of the inbox or of the bars
// draws the face again. Everything it changes goes through the inbox or its
// three callbacks. Main thread only.

#include "Features/Icons/IconRenderer.hpp"
#include "Features/Opening/DropInbox.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellquin {

class DropInboxView : public Gtk::Box {
public:
    // The view's width in pixels; its height follows the face.
    static constexpr int width = 270;
    // Rows before the list stops growing and scrolls.
    static constexpr std::size_t rowsBeforeScrolling = 6;
    static constexpr int scrollingHeight = 132;
    // Characters of a name before it is shortened.
    static constexpr std::size_t nameLimit = 28;

    DropInboxView(DropInbox& inbox, LibraryStore& store);
    ~DropInboxView() override;

    std::function<void()> onAdd;
    std::function<void()> onCancel;
    // Links and files dropped on the view; true when they were taken.
    std::function<bool(const std::vector<std::string>& urls)> onDrop;
    // A shortcut's 16-pixel icon for its row, or nullptr to show the name
    // alone. Set before the view is first shown.
    std::function<Gtk::Widget*(const Shortcut&)> iconFor;

    // The Add button while asking, else nullptr; the panel makes it its
    // window's default.
    Gtk::Button* addButton() const { return addButton_; }
    // Told after each redraw.
    sigc::signal<void()>& redrawn() { return redrawn_; }
    // The face's heading ("Add 3 shortcuts"), the panel's title.
    const std::string& heading() const { return heading_; }
    // What the face says, the heading with what it holds ("Add 2
    // shortcuts: Mail, Notes. To Work."), Add's description.
    const std::string& spoken() const { return spoken_; }

    // Row icons from the renderer: its 15-point glyph in a 16-pixel square,
    // a picture for an image, 13-pixel letters for a text.
    static std::function<Gtk::Widget*(const Shortcut&)> iconsFrom(IconRenderer& icons);

    // The URLs in dropped text: each line, trimmed, that is an address with
    // a scheme.
    static std::vector<std::string> urlsInText(const std::string& text);

private:
    void draw();
    Gtk::Widget* invitation();
    Gtk::Widget* question(const std::vector<Shortcut>& items);
    Gtk::Widget* confirmation(int count);

    DropInbox& inbox_;
    LibraryStore& store_;
    std::unique_ptr<Gtk::Widget> face_;
    // The face drawn before, kept until the next redraw: a redraw may come
    // from a button of that face while it is still handling its click.
    std::unique_ptr<Gtk::Widget> retired_;
    Gtk::Button* addButton_ = nullptr;
    std::string heading_;
    std::string spoken_;
    sigc::signal<void()> redrawn_;
    std::vector<sigc::connection> connections_;
};

} // namespace vellquin
