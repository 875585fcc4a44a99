#pragma once
// A plain page for the middle pane: a symbol, a title and an optional line
// under it, centred. Shown with no selection ("Nothing selected") and for
// every selection whose page the window has not been given.

#include <gtkmm/box.h>

#include <string>

namespace vellquin {

class PlaceholderPage : public Gtk::Box {
public:
    PlaceholderPage(const std::string& symbol, const std::string& title, const std::string& description = {});

    const std::string& title() const { return title_; }

private:
    std::string title_;
};

} // namespace vellquin
