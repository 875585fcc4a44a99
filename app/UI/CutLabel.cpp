/*
 * Gives a label's whole text as its tooltip while it is cut, judged at each tooltip query, so a
 * resize or new text needs no further call.
 */
#include "UI/CutLabel.hpp"

#include "UI/DisplayText.hpp"

#include <gtkmm/tooltip.h>
#include <pangomm/layout.h>

namespace vellquin::CutLabel {

bool isCut(Gtk::Label& label) {
    Glib::RefPtr<Pango::Layout> layout = label.get_layout();
    return layout && layout->is_ellipsized();
}

void wholeInTooltip(Gtk::Label& label) {
    label.set_has_tooltip(true);
    // GTK turns the query off with a tooltip text set empty.
    label.property_has_tooltip().signal_changed().connect([&label] {
        // Setting it runs this handler again, which then finds it true and stops.
        if (!label.get_has_tooltip()) label.set_has_tooltip(true);
    });
    label.signal_query_tooltip().connect(
        [&label](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            // False passes the query on to GTK's default handler, which shows the label's own
            // tooltip text, if any.
            if (!isCut(label)) return false;
            std::string text = DisplayText::clamped(label.get_text().raw(), DisplayText::tooltipLimit);
            if (const Glib::ustring own = label.get_tooltip_text(); !own.empty()) {
                text += '\n';
                text += own.raw();
            }
            tooltip->set_text(text);
            return true;
        },
        false);
}

} // namespace vellquin::CutLabel
