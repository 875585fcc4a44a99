#pragma once
// The About page of the Manager window: AboutInfoPane holds AboutPane (the
// icon, name, version, maker, web site and copyright) and SupportPane (an
// introduction and rows that each open an address: the feedback form, the
// documentation, the support mailbox). Addresses open through the
// desktop's handler. Main thread only.

#include "Features/Settings/BuildInfo.hpp"

#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <string>
#include <vector>

namespace vellquin {

using OpenAddress = std::function<void(const std::string&)>;

class AboutPane : public Gtk::Box {
public:
    // The page's "about" part of about-pane.ui.
    AboutPane(BaseObjectType* box, const Glib::RefPtr<Gtk::Builder>& layout, const BuildInfo& info,
              const std::string& website, OpenAddress open);

    Gtk::Label& nameLabel() { return name_; }
    Gtk::Label& versionLabel() { return version_; }
    Gtk::Button& websiteLink() { return websiteLink_; }
    Gtk::Label& copyrightNote() { return copyright_; }

    // The link's title: the address's host, else the whole address.
    static std::string hostOf(const std::string& address);

private:
    Gtk::Label& name_;
    Gtk::Label& version_;
    Gtk::Button& websiteLink_;
    Gtk::Label& copyright_;
};

class SupportPane : public Gtk::Box {
public:
    struct Row {
        std::string question;
        std::string action;
        std::string url;
    };

    // The page's "support" part of about-pane.ui, its introduction there.
    SupportPane(BaseObjectType* box, const Glib::RefPtr<Gtk::Builder>& layout, std::vector<Row> rows,
                OpenAddress open);

    // The rows' buttons, in order.
    const std::vector<Gtk::Button*>& buttons() const { return buttons_; }

private:
    std::vector<Gtk::Button*> buttons_;
};

class AboutInfoPane : public Gtk::ScrolledWindow {
public:
    // The product's addresses.
    static const std::string& website();
    static const std::string& documentation();
    static const std::string& supportMail();
    // Feedback, documentation and mail, for this build and system version.
    static std::vector<SupportPane::Row> supportRows(const BuildInfo& info, const std::string& systemVersion);

    // open unset: the desktop's handler.
    explicit AboutInfoPane(BuildInfo info = BuildInfo::current(), OpenAddress open = {});

    AboutPane& about() { return *about_; }
    SupportPane& support() { return *support_; }

private:
    AboutPane* about_ = nullptr;
    SupportPane* support_ = nullptr;
};

} // namespace vellquin
