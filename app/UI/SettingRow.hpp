#pragma once
// The one labelled row of every grouped form in the app (the shortcut
// editor, its browsing rows, the Settings panes, the Manager's account
// detail): the setting's title over a smaller, dimmed description that
// wraps onto as many lines as it needs, on the leading side, and the
// control that changes the setting on the trailing side.
//
// Made in code, the caller builds the control (a switch, a picker, a field
// or a small box of them, made with Gtk::make_managed) with its own label
// hidden. Declared in a layout, the row is a box of the label column (the
// title over the description) and the control, and Layout::derived wraps
// it. Either way the row names the control after the title for screen
// readers (a picker names itself with its value, a box of several controls
// names each of them). Title and description are plain text: nothing in
// them is markup or a mnemonic.
//
// A row whose control shows one stored value is bound to it by naming it
// (bind(), over the value's Bindable): the row shows the value now and
// whenever its owner says it changed, and writes a person's change through.
// Main thread only.
//
// The control keeps the width it asks for: where the row is too narrow for
// it beside the label side at that side's narrowest, it goes on a line of
// its own under the label side, rather than being squeezed.

#include "Support/Bindable.hpp"
#include "Support/RawValue.hpp"
#include "UI/Footnote.hpp"

#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vellquin {

class SettingRow : public Gtk::Box {
public:
    SettingRow(const Glib::ustring& title, const Glib::ustring& description, Gtk::Widget& control);
    // A row declared in a layout; the description's text, if any, is there
    // already (it is what the control is described by).
    SettingRow(BaseObjectType* row, const Glib::RefPtr<Gtk::Builder>& layout);
    ~SettingRow() override;

    Gtk::Label& titleLabel() { return *title_; }
    Gtk::Label& descriptionLabel() { return *description_; }
    Gtk::Widget& control() { return *control_; }

    // The row's switch shows the value and writes a person's flip; it
    // reads the value again after its own write, so a value the owner
    // refused flips back.
    void bind(Bindable<bool> value);
    // The row's drop-down (the control, or the one in the control's box),
    // else the toggle buttons in the control's box, one per case, show the
    // value at its place among allCases<E>(), the order they list them in,
    // and write the case a person chooses.
    template <RawValueEnum E>
    void bind(Bindable<E> value) {
        bindChoice(
            [read = std::move(value.read)] {
                const E current = read();
                guint position = 0;
                for (E each : allCases<E>()) {
                    if (each == current) return position;
                    ++position;
                }
                return guint(0);
            },
            [write = std::move(value.write)](guint position) {
                constexpr auto cases = allCases<E>();
                if (position < cases.size()) write(cases[position]);
            },
            std::move(value.follow));
    }

private:
    void place();
    // The control described by the description, once it says something.
    void describeControl();
    void bindChoice(std::function<guint()> read, std::function<void(guint)> write,
                    const std::function<sigc::connection(std::function<void()>)>& follow);
    void followChanges(const std::function<sigc::connection(std::function<void()>)>& follow);
    void show();

    Gtk::Box* label_ = nullptr;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* description_ = nullptr;
    Gtk::Widget* control_ = nullptr;
    std::function<void()> show_;
    bool showing_ = false;
    std::string describedText_;
    std::vector<sigc::connection> followed_;
};

} // namespace vellquin
