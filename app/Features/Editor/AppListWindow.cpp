/*
 * Shows apps as a scrolling list of check boxes and hands back the ids of those picked. Choices
 * live in chosen_, indexed like apps_, while row widgets are reused: setup builds an empty row,
 * bind fills it for its current position, and a click reaches toggled(), which updates chosen_ and
 * the Add button. Add, Cancel, Escape and closing the window end in answer(), as Return does when
 * there is something to add. binding_ marks check box changes made by the code rather than a
 * person.
 */
#include "Features/Editor/AppListWindow.hpp"

#include "Platform/AppInfo.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/KeyboardFocus.hpp"
#include "UI/ListCell.hpp"
#include "Support/PlainText.hpp"

#include <gtkmm/box.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/noselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringlist.h>

#include <gdk/gdkkeysyms.h>

namespace vellquin {

namespace {

Glib::RefPtr<Gio::Icon> gioIconOf(const std::string& id) {
    GObjectPtr<GIcon> icon = AppInfo::icon(id);
    if (!icon) return {};
    // release() gives up the reference and false tells the wrapper to take it over without adding
    // one, so the icon is freed once.
    return Glib::wrap(icon.release(), false);
}

// Said as the same app is chosen again for a bar that has it.
std::string alreadyThere(const InstalledApp& app, const std::string& bar) {
    return PlainText::forDisplay(app.name) + " is already in " + (bar.empty() ? "the bar" : PlainText::forDisplay(bar)) +
           ".";
}

} // namespace

// chosen_ is sized from the member apps_, as the parameter has been moved from by then; this
// relies on apps_ being declared before chosen_.
AppListWindow::AppListWindow(const std::string& message, std::vector<InstalledApp> apps, Bar bar, IconLookup icons)
    : apps_(std::move(apps)), bar_(std::move(bar)), icons_(icons ? std::move(icons) : IconLookup(&gioIconOf)),
      chosen_(apps_.size(), false) {
    set_title("Add Apps");
    set_modal(true);
    set_default_size(380, 460);

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    column->set_margin(14);
    auto* prompt = Gtk::make_managed<Gtk::Label>(message);
    prompt->set_xalign(0);
    prompt->set_wrap(true);
    column->append(*prompt);

    // The rows are the list's positions; names stand in the model so the
    // list has something to show to assistive technology. What is chosen
    // is kept here, as rows are made again while the list scrolls.
    std::vector<Glib::ustring> names;
    names.reserve(apps_.size());
    for (const InstalledApp& app : apps_) names.emplace_back(app.name);
    auto model = Gtk::NoSelection::create(Gtk::StringList::create(names));

    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
        // The check box is the line's one control: the arrows give it the
        // keyboard, Space and a click anywhere on the line check it.
        auto* cell = Gtk::make_managed<ListCell>();
        auto* check = Gtk::make_managed<Gtk::CheckButton>();
        check->set_hexpand(true);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        row->set_margin(4);
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_pixel_size(24);
        AccessibleNames::decorative(*image);
        row->append(*image);
        auto* name = Gtk::make_managed<Gtk::Label>();
        name->set_xalign(0);
        // App names are plain text: an "&" or "<" must not be read as markup, nor "_" as a
        // mnemonic.
        name->set_use_markup(false);
        name->set_use_underline(false);
        name->set_ellipsize(Pango::EllipsizeMode::END);
        name->set_hexpand(true);
        row->append(*name);
        auto* mark = Gtk::make_managed<Gtk::Label>();
        mark->add_css_class("dim-label");
        mark->add_css_class("caption");
        row->append(*mark);
        check->set_child(*row);
        cell->append(*check);
        item->set_child(*cell);
        GtkListItem* raw = item->gobj();
        g_object_set_data(G_OBJECT(check->gobj()), "vellquin-list-item", raw);
        check->signal_toggled().connect([this, check, raw] {
            // The position is looked up at the click, not captured, because the row may have been
            // bound to other entries since setup. An unbound item reports GTK's invalid position,
            // the largest guint, which the range check rejects.
            const guint position = gtk_list_item_get_position(raw);
            if (!binding_ && position < apps_.size()) toggled(*check, position);
        });
    });
    factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
        const guint position = item->get_position();
        if (position >= apps_.size()) return;
        const InstalledApp& app = apps_[position];
        // These steps follow the order in which setup nested the widgets: check box, row, then
        // image, name and mark. A change there has to be repeated here, or the casts give null.
        auto* check = dynamic_cast<Gtk::CheckButton*>(item->get_child()->get_first_child());
        auto* row = check->get_child();
        auto* image = dynamic_cast<Gtk::Image*>(row->get_first_child());
        auto* name = dynamic_cast<Gtk::Label*>(image->get_next_sibling());
        auto* mark = dynamic_cast<Gtk::Label*>(name->get_next_sibling());
        if (auto icon = icons_(app.bundleID)) image->set(icon);
        else image->set_from_icon_name("application-x-executable");
        const Glib::ustring shown = PlainText::forDisplay(app.name);
        name->set_text(shown);
        // set_active() emits toggled when the value changes; the flag keeps that from being
        // handled as a click.
        binding_ = true;
        check->set_active(chosen_[position]);
        binding_ = false;
        // The line is read by its check box alone, which takes the
        // keyboard in its place.
        AccessibleNames::name(*check, shown);
        if (Gtk::Widget* holder = item->get_child()->get_parent()) holder->set_focusable(false);
        const bool present = inBar(position);
        // Text and visibility are set in both cases, as a reused row may still carry the mark of
        // the app it showed before.
        mark->set_text(present ? "In the bar" : "");
        mark->set_visible(present);
        AccessibleNames::describe(*check, present ? "Already in " + PlainText::forDisplay(bar_.name) : std::string());
    });
    // Return on a line adds what is chosen, as the Add button (the
    // window's default, which the list would otherwise keep it from) does;
    // with nothing chosen, the line's own app. The line's check box would
    // take it as Space.
    auto returns = Gtk::EventControllerKey::create();
    returns->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    returns->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Return && key != GDK_KEY_KP_Enter && key != GDK_KEY_ISO_Enter) return false;
            Gtk::Widget* focus = KeyboardFocus::current(list_);
            auto* check = dynamic_cast<Gtk::CheckButton*>(focus);
            auto* item = check ? static_cast<GtkListItem*>(g_object_get_data(G_OBJECT(check->gobj()), "vellquin-list-item"))
                               : nullptr;
            // Checked apps win over the line the keyboard is on: with two checked, Return on a
            // third adds the two. The key is swallowed even when neither case applies.
            if (chosenCount_ > 0) answer(chosen());
            else if (item) addLine(*check, gtk_list_item_get_position(item));
            return true;
        },
        false);
    list_.add_controller(returns);
    list_.set_model(model);
    list_.set_factory(factory);
    KeyboardFocus::oneTabStop(list_);
    AccessibleNames::name(list_, "Apps");
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_vexpand(true);
    scroller->set_has_frame(true);
    AccessibleNames::scroller(*scroller, "Apps");
    scroller->set_child(list_);
    column->append(*scroller);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    buttons->set_halign(Gtk::Align::END);
    buttons->append(cancel_);
    buttons->append(add_);
    add_.add_css_class("suggested-action");
    add_.set_sensitive(false);
    cancel_.signal_clicked().connect([this] { answer({}); });
    add_.signal_clicked().connect([this] { answer(chosen()); });
    column->append(*buttons);
    set_child(*column);
    set_default_widget(add_);

    // Escape cancels, as in a dialog.
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Escape) return false;
            answer({});
            return true;
        },
        false);
    add_controller(keys);

    signal_close_request().connect(
        [this] {
            answer({});
            // Returning true stops GTK from destroying the window itself; answer() has already
            // hidden it, and freeing it is left to its owner.
            return true;
        },
        false);
}

void AppListWindow::addLine(Gtk::CheckButton& check, std::size_t position) {
    if (position >= apps_.size()) return;
    // The single id goes straight to answer() without passing through chosen_, so no check box
    // changes.
    if (!inBar(position)) return answer({apps_[position].bundleID});
    AccessibleNames::sayOnce(check, alreadyThere(apps_[position], bar_.name));
}

bool AppListWindow::inBar(std::size_t position) const {
    return position < apps_.size() && bar_.apps.contains(apps_[position].bundleID);
}

void AppListWindow::toggled(Gtk::CheckButton& check, std::size_t position) {
    const bool on = check.get_active();
    if (on && inBar(position)) {
        // The same app twice in one bar is refused, and said so where the
        // keyboard is.
        binding_ = true;
        // Putting the box back emits toggled again, which binding_ keeps out. chosen_ and the
        // count are left alone, as the app never entered them.
        check.set_active(false);
        binding_ = false;
        AccessibleNames::sayOnce(check, alreadyThere(apps_[position], bar_.name));
        return;
    }
    // The count moves only when a flag really flips, so it stays equal to the number of true
    // entries in chosen_ and cannot fall below zero. Checking a first app takes it from 0 to 1 and
    // enables Add; unchecking it disables Add again.
    if (chosen_[position] == on) return;
    chosen_[position] = on;
    chosenCount_ = on ? chosenCount_ + 1 : chosenCount_ - 1;
    add_.set_sensitive(chosenCount_ > 0);
}

// Follows the list, not the order of clicks: with the third app checked before the first, the
// result is still first, third.
std::vector<std::string> AppListWindow::chosen() const {
    std::vector<std::string> ids;
    for (std::size_t position = 0; position < apps_.size(); ++position) {
        if (chosen_[position]) ids.push_back(apps_[position].bundleID);
    }
    return ids;
}

void AppListWindow::answer(std::vector<std::string> ids) {
    if (answered_) return;
    // Set before the rest so that a further answer raised while hiding the window or inside
    // onAnswer is ignored. onAnswer has to be in place by then, since an answer given without one
    // is spent.
    answered_ = true;
    set_visible(false);
    if (onAnswer) onAnswer(std::move(ids));
}

} // namespace vellquin
