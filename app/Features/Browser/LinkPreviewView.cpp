#include "Features/Browser/LinkPreviewView.hpp"

#include "Platform/AppStyle.hpp"
#include "Support/PlainText.hpp"

namespace vellquin {

LinkPreviewView::LinkPreviewView() {
    AppStyle::add(".link-preview { font-size: 10px; padding: 3px 6px; border-top-right-radius: 5px;"
                  " background-color: alpha(@theme_bg_color, 0.95); color: @theme_fg_color; box-shadow: 0 0 1px alpha(black, 0.3); }");
    add_css_class("link-preview");
    set_use_markup(false);
    set_use_underline(false);
    set_single_line_mode(true);
    set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    set_xalign(0);
    set_halign(Gtk::Align::START);
    set_valign(Gtk::Align::END);
    set_can_target(false);
    set_can_focus(false);
}

std::string LinkPreviewView::shortenLink(std::string_view link) {
    if (link.starts_with("https://")) link.remove_prefix(8);
    if (link.starts_with("http://")) link.remove_prefix(7);
    if (link.ends_with('/')) link.remove_suffix(1);
    return std::string(link);
}

void LinkPreviewView::setLink(std::string_view link) {
    link_ = std::string(link);
    set_text(PlainText::forDisplay(shortenLink(link)));
}

} // namespace vellquin
