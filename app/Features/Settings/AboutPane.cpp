/*
 * Fills the About page from a layout file, the build's details and a few fixed addresses. The
 * scrolled page loads the layout, puts its content in place and then creates the two panes from
 * named parts of it, giving both the same opener. Each pane connects its buttons to that opener,
 * and a click falls back to the desktop's handler when none was given.
 */
#include "Features/Settings/AboutPane.hpp"

#include "Platform/AppInfo.hpp"
#include "Support/FeedbackForm.hpp"
#include "Support/URL.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/AppIcon.hpp"
#include "UI/Layout.hpp"
#include "UI/PaneParts.hpp"

#include <gtkmm/drawingarea.h>
#include <gtkmm/listbox.h>

namespace vellquin {

namespace {

// A label on the leading side, the value on the trailing side.
Gtk::Box& aboutLabelled(const Glib::ustring& text, Gtk::Widget& value) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    auto* label = PaneParts::text(text);
    // The label takes up the spare width, which pushes the value to the trailing edge.
    label->set_hexpand(true);
    box->append(*label);
    value.set_valign(Gtk::Align::CENTER);
    box->append(value);
    // The question beside a button is read with it.
    AccessibleNames::describedBy(value, *label);
    return *box;
}

// The check comes first because calling an empty std::function throws.
void openWith(const OpenAddress& open, const std::string& address) {
    if (open) open(address);
    else AppInfo::openURI(address);
}

} // namespace

AboutPane::AboutPane(BaseObjectType* box, const Glib::RefPtr<Gtk::Builder>& layout, const BuildInfo& info,
                     const std::string& website, OpenAddress open)
    : Gtk::Box(box), name_(Layout::widget<Gtk::Label>(layout, "name")),
      version_(Layout::widget<Gtk::Label>(layout, "version")),
      websiteLink_(Layout::widget<Gtk::Button>(layout, "website")),
      copyright_(Layout::widget<Gtk::Label>(layout, "copyright")) {
    Layout::widget<Gtk::Box>(layout, "identity").prepend(*AppIcon::area(56));
    name_.set_text(info.appName());
    version_.set_text("Version " + info.versionText());
    websiteLink_.set_label(hostOf(website));
    // Both values are captured by copy, since the constructor's parameters are gone by the time of
    // a click.
    websiteLink_.signal_clicked().connect([open, website] { openWith(open, website); });
    // Drawn as a link, read as one.
    g_object_set(websiteLink_.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_LINK, nullptr);
    copyright_.set_text(info.copyrightText());
    // A build without a copyright line shows no empty row for it.
    if (copyright_.get_text().empty()) Layout::widget<Gtk::Widget>(layout, "copyright_row").set_visible(false);
}

std::string AboutPane::hostOf(const std::string& address) {
    auto url = URL::parse(address);
    // An address that does not parse, or whose host is missing or empty, is returned as it came.
    if (url && url->host() && !url->host()->empty()) return *url->host();
    return address;
}

SupportPane::SupportPane(BaseObjectType* box, const Glib::RefPtr<Gtk::Builder>& layout, std::vector<Row> rows,
                         OpenAddress open)
    : Gtk::Box(box) {
    auto& list = Layout::widget<Gtk::ListBox>(layout, "support_list");
    for (auto& row : rows) {
        auto* button = Gtk::make_managed<Gtk::Button>(row.action);
        button->set_use_underline(false);
        // The row belongs to a parameter that ends with the constructor, so the handler keeps its
        // own copy of the address.
        button->signal_clicked().connect([open, url = row.url] { openWith(open, url); });
        PaneParts::row(list, aboutLabelled(row.question, *button));
        // These pointers do not own the buttons, which live as long as the rows that hold them.
        buttons_.push_back(button);
    }
}

// Stand-in addresses: the product has no site or mailbox yet.
const std::string& AboutInfoPane::website() {
    static const std::string address = "https://vellquin.tessaloven.com";
    return address;
}

const std::string& AboutInfoPane::documentation() {
    // Built on the first call from the web site's address, which is itself built on demand, so the
    // two cannot be initialised in the wrong order.
    static const std::string address = website() + "/docs/";
    return address;
}

const std::string& AboutInfoPane::supportMail() {
    static const std::string address = "mailto:support@tessaloven.com";
    return address;
}

// The order here is the order of the rows on the page and of the pane's button list.
std::vector<SupportPane::Row> AboutInfoPane::supportRows(const BuildInfo& info, const std::string& systemVersion) {
    return {
        {"Something broke, or something is missing?", "Send Feedback",
         FeedbackForm::url(info.feedbackVersion(), systemVersion).text()},
        {"Not sure how something works?", "Read the Docs", documentation()},
        {"Need assistance?", "Contact Us", supportMail()},
    };
}

AboutInfoPane::AboutInfoPane(BuildInfo info, OpenAddress open) {
    const Glib::RefPtr<Gtk::Builder> layout = Layout::load("about-pane.ui");
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    AccessibleNames::scroller(*this, "About");
    // The content gets its parent before the builder is released at the end of this constructor,
    // which keeps the widgets alive for the two pointers set below.
    set_child(Layout::widget<Gtk::Box>(layout, "content"));
    about_ = &Layout::derived<AboutPane>(layout, "about", info, website(), open);
    support_ = &Layout::derived<SupportPane>(layout, "support", supportRows(info, FeedbackForm::systemVersion()), open);
}

} // namespace vellquin
