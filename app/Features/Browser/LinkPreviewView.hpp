#pragma once
// The address of the link under the pointer, in a small label at the bottom-
// left corner of the area it covers. It takes no clicks. Its host gives it
// the whole web area and never moves it: a new address only redraws it, and
// it asks for no size, so the hover under a moving pointer never lays out
// the web view beside it (a layout in the moment of a press lost the click).
// Main thread only.

#include <gdkmm/rectangle.h>
#include <gtkmm/widget.h>
#include <pangomm/layout.h>

#include <string>
#include <string_view>

namespace vellquin {

class LinkPreviewView : public Gtk::Widget {
public:
    // The widest the label grows; longer addresses lose their middle.
    static constexpr int maximumWidth = 420;

    LinkPreviewView();

    // "https://" and then "http://" dropped from the front (each once,
    // exactly as written) and one final "/" from the end.
    static std::string shortenLink(std::string_view link);

    // Shows the shortened address as plain text; an empty one shows nothing.
    void setLink(std::string_view link);
    const std::string& link() const { return link_; }
    bool showsLink() const { return !link_.empty(); }
    // What the label reads.
    const std::string& text() const { return text_; }
    // Where the label is drawn in this widget's area; empty when it shows
    // nothing.
    Gdk::Rectangle labelBox();

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    // The text laid out for the present width, and its padded box.
    Glib::RefPtr<Pango::Layout> layoutText(Gdk::Rectangle& box);

    std::string link_;
    std::string text_;
};

} // namespace vellquin
