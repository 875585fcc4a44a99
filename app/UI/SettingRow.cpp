#include "UI/SettingRow.hpp"

#include "UI/AccessibleNames.hpp"

#include <gtkmm/dropdown.h>
#include <gtkmm/layoutmanager.h>
#include <gtkmm/switch.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace vellquin {

namespace {
// The narrowest the description is drawn: about a third of a form's width.
constexpr int descriptionMinimumChars = 14;

Gtk::DropDown* dropDownIn(Gtk::Widget& control) {
    if (auto* picker = dynamic_cast<Gtk::DropDown*>(&control)) return picker;
    for (Gtk::Widget* child = control.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* picker = dropDownIn(*child)) return picker;
    }
    return nullptr;
}
// Between the label side and a control under it.
constexpr int underSpacing = 6;

struct Measured {
    int minimum = 0;
    int natural = 0;
};

Measured measured(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize = -1) {
    Measured out;
    int ignored = 0;
    widget.measure(orientation, forSize, out.minimum, out.natural, ignored, ignored);
    return out;
}

// The label side first and the control last, side by side while the label
// side keeps its narrowest width beside the control's natural one, else the
// control under it at the leading edge. A type of its own, so that GTK calls
// its measure and allocation.
class SettingRowLayout : public Gtk::LayoutManager {
public:
    static Glib::RefPtr<SettingRowLayout> create(int spacing) {
        return Glib::make_refptr_for_instance(new SettingRowLayout(spacing));
    }

protected:
    explicit SettingRowLayout(int spacing) : Glib::ObjectBase("VellquinSettingRowLayout"), spacing_(spacing) {}

    Gtk::SizeRequestMode get_request_mode_vfunc(const Gtk::Widget&) const override {
        return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
    }

    void measure_vfunc(const Gtk::Widget& row, Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override {
        minimumBaseline = -1;
        naturalBaseline = -1;
        const Parts parts = partsOf(row);
        if (orientation == Gtk::Orientation::HORIZONTAL) {
            const Measured label = parts.label ? measured(*parts.label, orientation) : Measured{};
            const Measured control = parts.control ? measured(*parts.control, orientation) : Measured{};
            minimum = std::max(label.minimum, control.minimum);
            natural = label.natural + control.natural + (parts.label && parts.control ? spacing_ : 0);
            return;
        }
        // With no width given: as tall as at its narrowest.
        if (forSize < 0) {
            int narrowest = 0, ignored = 0;
            measure_vfunc(row, Gtk::Orientation::HORIZONTAL, -1, narrowest, ignored, ignored, ignored);
            forSize = narrowest;
        }
        minimum = natural = layOut(parts, forSize).height;
    }

    void allocate_vfunc(const Gtk::Widget& row, int width, int height, int) override {
        const Parts parts = partsOf(row);
        const Placed placed = layOut(parts, width);
        const bool rtl = row.get_direction() == Gtk::TextDirection::RTL;
        auto put = [&](Gtk::Widget* child, Gtk::Allocation box) {
            if (!child) return;
            if (placed.side) box.set_y(std::max(0, (height - box.get_height()) / 2));
            if (rtl) box.set_x(width - box.get_x() - box.get_width());
            child->size_allocate(box, -1);
        };
        put(parts.label, placed.label);
        put(parts.control, placed.control);
    }

private:
    struct Parts {
        Gtk::Widget* label = nullptr;
        Gtk::Widget* control = nullptr;
    };
    struct Placed {
        bool side = true;
        Gtk::Allocation label;
        Gtk::Allocation control;
        int height = 0;
    };

    static Parts partsOf(const Gtk::Widget& row) {
        Parts out;
        Gtk::Widget* first = const_cast<Gtk::Widget&>(row).get_first_child();
        Gtk::Widget* last = const_cast<Gtk::Widget&>(row).get_last_child();
        if (first && first->get_visible()) out.label = first;
        if (last && last != first && last->get_visible()) out.control = last;
        return out;
    }

    Placed layOut(const Parts& parts, int width) const {
        Placed out;
        if (!parts.control) {
            const int height = parts.label ? measured(*parts.label, Gtk::Orientation::VERTICAL, width).natural : 0;
            out.label = Gtk::Allocation(0, 0, width, height);
            out.height = height;
            return out;
        }
        const Measured control = measured(*parts.control, Gtk::Orientation::HORIZONTAL);
        const Measured label = parts.label ? measured(*parts.label, Gtk::Orientation::HORIZONTAL) : Measured{};
        out.side = !parts.label || width >= label.minimum + spacing_ + control.natural;
        if (out.side) {
            const int controlWidth = std::max(control.minimum, std::min(control.natural, width));
            const int labelWidth = std::max(0, width - controlWidth - spacing_);
            const int controlHeight = measured(*parts.control, Gtk::Orientation::VERTICAL, controlWidth).natural;
            const int labelHeight =
                parts.label ? measured(*parts.label, Gtk::Orientation::VERTICAL, labelWidth).natural : 0;
            out.label = Gtk::Allocation(0, 0, labelWidth, labelHeight);
            out.control = Gtk::Allocation(width - controlWidth, 0, controlWidth, controlHeight);
            out.height = std::max(labelHeight, controlHeight);
            return out;
        }
        const int controlWidth = std::max(control.minimum, std::min(control.natural, width));
        const int labelHeight = measured(*parts.label, Gtk::Orientation::VERTICAL, width).natural;
        const int controlHeight = measured(*parts.control, Gtk::Orientation::VERTICAL, controlWidth).natural;
        out.label = Gtk::Allocation(0, 0, width, labelHeight);
        out.control = Gtk::Allocation(0, labelHeight + underSpacing, controlWidth, controlHeight);
        out.height = labelHeight + underSpacing + controlHeight;
        return out;
    }

    int spacing_;
};

} // namespace

SettingRow::SettingRow(const Glib::ustring& title, const Glib::ustring& description, Gtk::Widget& control)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 12), label_(Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2)),
      title_(Gtk::make_managed<Gtk::Label>()), description_(Gtk::make_managed<Footnote>(description)),
      control_(&control) {
    title_->set_use_markup(false);
    title_->set_use_underline(false);
    title_->set_text(title);
    title_->set_xalign(0);
    // Title and description wrap, so the control keeps its room in a
    // narrow form and the words are not squeezed into a sliver beside it.
    title_->set_wrap(true);
    title_->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    description_->set_width_chars(descriptionMinimumChars);

    label_->set_margin_top(3);
    label_->set_margin_bottom(3);
    label_->set_hexpand(true);
    label_->set_valign(Gtk::Align::CENTER);
    label_->append(*title_);
    label_->append(*description_);
    append(*label_);

    control_->set_halign(Gtk::Align::END);
    control_->set_valign(Gtk::Align::CENTER);
    control_->set_hexpand(false);
    append(*control_);
    place();
}

SettingRow::SettingRow(BaseObjectType* row, const Glib::RefPtr<Gtk::Builder>&) : Gtk::Box(row) {
    label_ = dynamic_cast<Gtk::Box*>(get_first_child());
    control_ = get_last_child();
    if (!label_ || !control_ || control_ == label_ || !label_->get_first_child()) {
        throw std::logic_error("a declared setting row is its label column and its control");
    }
    title_ = dynamic_cast<Gtk::Label*>(label_->get_first_child());
    description_ = dynamic_cast<Gtk::Label*>(label_->get_last_child());
    if (!title_ || !description_ || title_ == description_) {
        throw std::logic_error("a declared setting row's label column is its title and its description");
    }
    place();
}

SettingRow::~SettingRow() {
    for (auto& connection : followed_) connection.disconnect();
}

void SettingRow::place() {
    set_layout_manager(SettingRowLayout::create(get_spacing()));
    AccessibleNames::labelledBy(*control_, *title_);
    // An empty text is read by its type name ("GtkLabel"): left out until
    // it says something.
    auto hideEmpty = [label = description_] {
        if (label->get_text().empty()) {
            AccessibleNames::decorative(*label);
        } else {
            AccessibleNames::readAgain(*label);
        }
    };
    hideEmpty();
    // A description filled in later (from the settings it explains) is
    // read with the control too.
    followed_.push_back(description_->property_label().signal_changed().connect([this, hideEmpty] {
        hideEmpty();
        describeControl();
    }));
    describeControl();
}

void SettingRow::describeControl() {
    const std::string text = description_->get_text().raw();
    if (text.empty() || describedText_ == text) return;
    const bool first = describedText_.empty();
    describedText_ = text;
    gtk_accessible_update_relation(GTK_ACCESSIBLE(control_->gobj()), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY,
                                   description_->gobj(), nullptr, -1);
    // Said with what takes the keyboard (a switch, a picker's button, each
    // control of a box), not the wrapper around it, which nothing reads.
    // A group of choices is named by the row's title, which a screen reader
    // never says as the keyboard moves among them: each says it.
    const bool choices =
        gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(control_->gobj())) == GTK_ACCESSIBLE_ROLE_RADIO_GROUP;
    // A relation follows the label's words by itself; a choice's own
    // description is written again.
    if (!first && !choices) return;
    std::function<void(Gtk::Widget&)> describe = [&](Gtk::Widget& at) {
        if (!at.get_visible() || GTK_IS_NATIVE(at.gobj())) return;
        if (at.get_focusable() && choices) {
            AccessibleNames::describe(at, title_->get_text() + ". " + description_->get_text());
        } else if (at.get_focusable()) {
            AccessibleNames::describedBy(at, *description_);
        }
        for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) describe(*child);
    };
    describe(*control_);
}

void SettingRow::show() {
    showing_ = true;
    show_();
    showing_ = false;
}

void SettingRow::followChanges(const std::function<sigc::connection(std::function<void()>)>& follow) {
    if (follow) followed_.push_back(follow([this] { show(); }));
}

void SettingRow::bind(Bindable<bool> value) {
    auto* toggle = dynamic_cast<Gtk::Switch*>(control_);
    if (!toggle) throw std::logic_error("the row's control is not a switch");
    std::function<bool()> read = std::move(value.read);
    std::function<void(bool)> write = std::move(value.write);
    show_ = [toggle, read] { toggle->set_active(read()); };
    // GTK tells of the switch shown back after a refused write only once
    // this handler returns: the switch showing the stored value is no write.
    toggle->property_active().signal_changed().connect([this, toggle, read, write = std::move(write)] {
        if (showing_ || toggle->get_active() == read()) return;
        write(toggle->get_active());
        show();
    });
    show();
    followChanges(value.follow);
}

void SettingRow::bindChoice(std::function<guint()> read, std::function<void(guint)> write,
                            const std::function<sigc::connection(std::function<void()>)>& follow) {
    if (Gtk::DropDown* picker = dropDownIn(*control_)) {
        show_ = [picker, read] { picker->set_selected(read()); };
        picker->property_selected().signal_changed().connect([this, picker, read, write = std::move(write)] {
            if (showing_ || picker->get_selected() == read()) return;
            write(picker->get_selected());
            show();
        });
    } else {
        // A segmented control: the box's toggle buttons, one per choice in order.
        std::vector<Gtk::ToggleButton*> buttons;
        for (Gtk::Widget* child = control_->get_first_child(); child; child = child->get_next_sibling()) {
            if (auto* button = dynamic_cast<Gtk::ToggleButton*>(child)) buttons.push_back(button);
        }
        if (buttons.empty()) throw std::logic_error("the row has no drop-down and no toggle buttons");
        show_ = [buttons, read] {
            const guint chosen = read();
            for (guint i = 0; i < buttons.size(); ++i) buttons[i]->set_active(i == chosen);
        };
        for (guint i = 0; i < buttons.size(); ++i) {
            Gtk::ToggleButton* button = buttons[i];
            button->signal_toggled().connect([this, button, i, read, write] {
                if (showing_ || !button->get_active() || i == read()) return;
                write(i);
                show();
            });
        }
    }
    show();
    followChanges(follow);
}

} // namespace vellquin
