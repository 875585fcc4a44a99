#pragma once
// The address of the link under the pointer, in a small label at the web
// area's bottom-left corner. It takes no clicks and no hovering of its own;
// its host places it and caps its width. Main thread only.

#include <gtkmm/label.h>

#include <string>
#include <string_view>

namespace vellquin {

class LinkPreviewView : public Gtk::Label {
public:
    // The widest the label grows; longer addresses lose their middle.
    static constexpr int maximumWidth = 420;

    LinkPreviewView();

    // "https://" and then "http://" dropped from the front (each once,
    // exactly as written) and one final "/" from the end.
    static std::string shortenLink(std::string_view link);

    // Shows the shortened address as plain text.
    void setLink(std::string_view link);
    const std::string& link() const { return link_; }

private:
    std::string link_;
};

} // namespace vellquin
