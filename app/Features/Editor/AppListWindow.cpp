#include "Features/Editor/AppListWindow.hpp"

#include "Platform/AppInfo.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/KeyboardFocus.hpp"
#include "Support/PlainText.hpp"

#include <gtkmm/box.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringlist.h>

#include <gdk/gdkkeysyms.h>

namespace vellquin {

namespace {

Glib::RefPtr<Gio::Icon> gioIconOf(const std::string& id) {
    GObjectPtr<GIcon> icon = AppInfo::icon(id);
    if (!icon) return {};
    return Glib::wrap(icon.release(), false);
}

} // namespace

AppListWindow::AppListWindow(const std::string& message, std::vector<InstalledApp> apps, IconLookup icons)
    : apps_(std::move(apps)), icons_(icons ? std::move(icons) : IconLookup(&gioIconOf)) {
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
    // list has something to show to assistive technology.
    std::vector<Glib::ustring> names;
    names.reserve(apps_.size());
    for (const InstalledApp& app : apps_) names.emplace_back(app.name);
    selection_ = Gtk::MultiSelection::create(Gtk::StringList::create(names));
    selection_->signal_selection_changed().connect(
        [this](guint, guint) { add_.set_sensitive(!selection_->get_selection()->is_empty()); });

    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        row->set_margin(4);
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_pixel_size(24);
        AccessibleNames::decorative(*image);
        row->append(*image);
        auto* name = Gtk::make_managed<Gtk::Label>();
        name->set_xalign(0);
        name->set_use_markup(false);
        name->set_use_underline(false);
        name->set_ellipsize(Pango::EllipsizeMode::END);
        row->append(*name);
        item->set_child(*row);
    });
    factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
        const guint position = item->get_position();
        if (position >= apps_.size()) return;
        const InstalledApp& app = apps_[position];
        auto* row = item->get_child();
        auto* image = dynamic_cast<Gtk::Image*>(row->get_first_child());
        auto* name = dynamic_cast<Gtk::Label*>(image->get_next_sibling());
        if (auto icon = icons_(app.bundleID)) image->set(icon);
        else image->set_from_icon_name("application-x-executable");
        name->set_text(PlainText::forDisplay(app.name));
        // The list's own row takes the focus as the arrows walk the list.
        if (Gtk::Widget* holder = row->get_parent()) AccessibleNames::name(*holder, PlainText::forDisplay(app.name));
    });
    // Return on a line adds what is chosen, as the Add button (the
    // window's default, which the list would otherwise keep it from) does.
    list_.signal_activate().connect([this](guint) {
        if (add_.is_sensitive()) answer(chosen());
    });
    list_.set_model(selection_);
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
            return true;
        },
        false);
}

std::vector<std::string> AppListWindow::chosen() const {
    std::vector<std::string> ids;
    auto set = selection_->get_selection();
    for (guint position = 0; position < apps_.size(); ++position) {
        if (set->contains(position)) ids.push_back(apps_[position].bundleID);
    }
    return ids;
}

void AppListWindow::answer(std::vector<std::string> ids) {
    if (answered_) return;
    answered_ = true;
    set_visible(false);
    if (onAnswer) onAnswer(std::move(ids));
}

} // namespace vellquin
