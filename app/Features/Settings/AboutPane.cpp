#include "Features/Settings/AboutPane.hpp"

#include "Platform/AppInfo.hpp"
#include "Support/FeedbackForm.hpp"
#include "Support/URL.hpp"
#include "UI/AppIcon.hpp"
#include "UI/PaneParts.hpp"

#include <gtkmm/drawingarea.h>
#include <gtkmm/frame.h>
#include <gtkmm/listbox.h>
#include <pangomm/attrlist.h>

namespace vellquin {

namespace {

// A label on the leading side, the value on the trailing side.
Gtk::Box& aboutLabelled(const Glib::ustring& text, Gtk::Widget& value) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    auto* label = PaneParts::text(text);
    label->set_hexpand(true);
    box->append(*label);
    value.set_valign(Gtk::Align::CENTER);
    box->append(value);
    return *box;
}

void openWith(const OpenAddress& open, const std::string& address) {
    if (open) open(address);
    else AppInfo::openURI(address);
}

} // namespace

AboutPane::AboutPane(const BuildInfo& info, const std::string& website, OpenAddress open, Gtk::Widget* extra)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 14), copyright_(info.copyrightText()) {
    Gtk::ListBox& first = PaneParts::list(*this, name_);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 14);
    line->set_margin_top(4);
    line->set_margin_bottom(4);
    line->append(*AppIcon::area(56));
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    lines->set_valign(Gtk::Align::CENTER);
    for (Gtk::Label* label : {&name_, &version_}) {
        label->set_use_markup(false);
        label->set_use_underline(false);
        label->set_xalign(0);
        lines->append(*label);
    }
    name_.set_text(info.appName());
    name_.add_css_class("title-3");
    version_.set_text("Version " + info.versionText());
    version_.add_css_class("dim-label");
    line->append(*lines);
    PaneParts::row(first, *line);

    Gtk::ListBox& second = PaneParts::list(*this, "Details");
    auto* maker = PaneParts::text("Tessaloven");
    maker->set_wrap(false);
    PaneParts::row(second, aboutLabelled("Developed by", *maker));
    websiteLink_.set_label(hostOf(website));
    websiteLink_.set_use_underline(false);
    websiteLink_.add_css_class("link");
    websiteLink_.add_css_class("flat");
    websiteLink_.signal_clicked().connect([open, website] { openWith(open, website); });
    PaneParts::row(second, aboutLabelled("Website", websiteLink_));
    if (extra) PaneParts::row(second, *extra);
    PaneParts::row(second, copyright_);
    // A build without a copyright line shows no empty row for it.
    if (copyright_.get_text().empty()) copyright_.get_parent()->set_visible(false);
}

std::string AboutPane::hostOf(const std::string& address) {
    auto url = URL::parse(address);
    if (url && url->host() && !url->host()->empty()) return *url->host();
    return address;
}

SupportPane::SupportPane(const std::string& intro, std::vector<Row> rows, OpenAddress open)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6) {
    auto* header = PaneParts::text(intro);
    header->set_margin_bottom(4);
    append(*header);
    Gtk::ListBox& list = PaneParts::list(*this, *header);
    for (auto& row : rows) {
        auto* button = Gtk::make_managed<Gtk::Button>(row.action);
        button->set_use_underline(false);
        button->signal_clicked().connect([open, url = row.url] { openWith(open, url); });
        PaneParts::row(list, aboutLabelled(row.question, *button));
        buttons_.push_back(button);
    }
}

// Stand-in addresses: the product has no site or mailbox yet.
const std::string& AboutInfoPane::website() {
    static const std::string address = "https://vellquin.tessaloven.com";
    return address;
}

const std::string& AboutInfoPane::documentation() {
    static const std::string address = website() + "/docs/";
    return address;
}

const std::string& AboutInfoPane::supportMail() {
    static const std::string address = "mailto:support@tessaloven.com";
    return address;
}

std::vector<SupportPane::Row> AboutInfoPane::supportRows(const BuildInfo& info, const std::string& systemVersion) {
    return {
        {"Something broke, or something is missing?", "Send Feedback",
         FeedbackForm::url(info.feedbackVersion(), systemVersion).text()},
        {"Not sure how something works?", "Read the Docs", documentation()},
        {"Need assistance?", "Contact Us", supportMail()},
    };
}

AboutInfoPane::AboutInfoPane(BuildInfo info, OpenAddress open) : content_(Gtk::Orientation::VERTICAL, 14) {
    content_.add_css_class("settings-pane");
    content_.set_size_request(460, -1);
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    set_child(content_);
    about_ = Gtk::make_managed<AboutPane>(info, website(), open);
    content_.append(*about_);
    support_ = Gtk::make_managed<SupportPane>("Vellquin is new and free for now; what you tell us is what shapes it.",
                                              supportRows(info, FeedbackForm::systemVersion()), open);
    content_.append(*support_);
}

} // namespace vellquin
