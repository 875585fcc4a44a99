#pragma once
// Reads and presses the questions and alerts on screen (Dialogs::ask and
// alert) through their own widgets, as a person would.

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

namespace vellquin::testing {

struct SeenQuestion {
    Gtk::Window* window = nullptr;
    std::vector<std::string> labels;  // heading, then text
    std::vector<Gtk::Button*> buttons; // left to right
    bool warningSign = false;
};

inline void collect(Gtk::Widget& widget, SeenQuestion& seen) {
    if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) {
        seen.buttons.push_back(button);
        return;
    }
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) seen.labels.push_back(label->get_text());
    if (auto* image = dynamic_cast<Gtk::Image*>(&widget); image && image->get_icon_name() == "dialog-warning") {
        seen.warningSign = true;
    }
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) collect(*child, seen);
}

// The questions shown now, in the order GTK lists its windows.
inline std::vector<SeenQuestion> shownQuestions() {
    std::vector<SeenQuestion> shown;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (!window->get_visible() || !window->has_css_class("vellquin-question")) continue;
        SeenQuestion seen;
        seen.window = window;
        if (Gtk::Widget* child = window->get_child()) collect(*child, seen);
        shown.push_back(std::move(seen));
    }
    return shown;
}

// A click on the button: its "clicked" now (activate() would wait for the
// press animation).
inline void click(Gtk::Button& button) {
    g_signal_emit_by_name(button.gobj(), "clicked");
}

inline std::vector<std::string> buttonLabels(const SeenQuestion& seen) {
    std::vector<std::string> labels;
    for (Gtk::Button* button : seen.buttons) labels.push_back(button->get_label());
    return labels;
}

} // namespace vellquin::testing
