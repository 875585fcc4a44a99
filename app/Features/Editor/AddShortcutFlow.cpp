#include "Features/Editor/AddShortcutFlow.hpp"

#include "Features/Editor/AppListWindow.hpp"
#include "Features/Opening/Workspace.hpp"
#include "Platform/AppInfo.hpp"
#include "Platform/Log.hpp"
#include "Storage/RootGrantRule.hpp"

#include <giomm/file.h>
#include <glibmm/main.h>
#include <gtkmm/application.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <glib.h>

#include <exception>
#include <filesystem>
#include <memory>

namespace vellquin {

namespace {

// The name a log line gives a chosen item: its last path component.
std::string chosenItemName(const URL& url) {
    std::string path = Workspace::path(url).value_or(url.path());
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    auto slash = path.find_last_of('/');
    return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

Gtk::Window* addFlowParent() {
    auto gtk = std::dynamic_pointer_cast<Gtk::Application>(Gtk::Application::get_default());
    return gtk ? gtk->get_active_window() : nullptr;
}

void chooseFiles(const AddShortcutFlow::Panel& panel, std::function<void(std::vector<URL>)> done) {
    auto dialog = Gtk::FileChooserNative::create(panel.message, Gtk::FileChooser::Action::OPEN, "Add", "Cancel");
    if (Gtk::Window* parent = addFlowParent()) dialog->set_transient_for(*parent);
    dialog->set_modal(true);
    dialog->set_select_multiple(true);
    if (panel.startFolder && std::filesystem::is_directory(*panel.startFolder)) {
        dialog->set_current_folder(Gio::File::create_for_path(*panel.startFolder));
    }
    // The dialog keeps itself alive until the person answers.
    auto keep = std::make_shared<Glib::RefPtr<Gtk::FileChooserNative>>(dialog);
    dialog->signal_response().connect([keep, done = std::move(done)](int response) mutable {
        std::vector<URL> chosen;
        if (response == Gtk::ResponseType::ACCEPT) {
            auto files = (*keep)->get_files();
            for (guint i = 0; i < files->get_n_items(); ++i) {
                auto file = std::dynamic_pointer_cast<Gio::File>(files->get_object(i));
                if (!file) continue;
                if (auto url = URL::parse(file->get_uri())) chosen.push_back(std::move(*url));
            }
        }
        (*keep)->hide();
        auto self = std::move(*keep);
        if (done) done(std::move(chosen));
    });
    dialog->show();
}

void chooseApps(const AddShortcutFlow::Panel& panel, std::function<void(std::vector<URL>)> done) {
    // Deleted on an idle turn after its answer, outside its own handler.
    auto* window = new AppListWindow(panel.message, panel.apps);
    if (Gtk::Window* parent = addFlowParent()) window->set_transient_for(*parent);
    window->onAnswer = [window, done = std::move(done)](std::vector<std::string> ids) {
        std::vector<URL> chosen;
        for (const std::string& id : ids) {
            std::optional<std::string> file = AppInfo::fileForID(id);
            std::optional<URL> url = file ? Workspace::fileURL(*file) : std::nullopt;
            if (url) chosen.push_back(std::move(*url));
            else Log::app().error("cannot add " + id + ": it is no longer installed");
        }
        Glib::signal_idle().connect_once([window] { delete window; });
        if (done) done(std::move(chosen));
    };
    window->present();
}

} // namespace

AddShortcutFlow::AddShortcutFlow(const BookmarkAccess& bookmarks, AppSource apps)
    : chooser(&chooseWithGTK), bookmarks_(bookmarks), apps_(std::move(apps)) {}

AddShortcutFlow::Panel AddShortcutFlow::panel(Choice choice) const {
    Panel panel;
    panel.choice = choice;
    if (choice == Choice::apps) {
        panel.message = "Choose apps to add to the menu bar.";
        if (apps_) panel.apps = apps_();
    } else {
        panel.message = "Choose files to add to the menu bar.";
        panel.startFolder = documentsFolder();
    }
    return panel;
}

void AddShortcutFlow::pick(Choice choice, Done done) {
    if (!chooser) {
        if (done) done({});
        return;
    }
    chooser(panel(choice), [this, done = std::move(done)](std::vector<URL> chosen) {
        Drafts result = drafts(chosen);
        if (done) done(std::move(result));
    });
}

AddShortcutFlow::Drafts AddShortcutFlow::drafts(const std::vector<URL>& chosen) const {
    Drafts result;
    for (const URL& url : chosen) {
        try {
            result.push_back(TargetFactory::draft(url, bookmarks_));
        } catch (const std::exception& error) {
            std::string line = "cannot add ";
            line += chosenItemName(url);
            line += ": ";
            line += error.what();
            Log::app().error(line);
        }
    }
    return result;
}

std::optional<std::string> AddShortcutFlow::documentsFolder(const std::optional<std::string>& desktopDocuments,
                                                            const std::optional<std::string>& userHome) {
    if (desktopDocuments && !desktopDocuments->empty()) return desktopDocuments;
    if (!userHome || userHome->empty()) return std::nullopt;
    return (std::filesystem::path(*userHome) / "Documents").string();
}

std::optional<std::string> AddShortcutFlow::documentsFolder() {
    std::optional<std::string> desktop;
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)) desktop = std::string(folder);
    return documentsFolder(desktop, RootGrantRule::realHome());
}

void AddShortcutFlow::chooseWithGTK(const Panel& panel, std::function<void(std::vector<URL>)> done) {
    if (panel.choice == Choice::apps) chooseApps(panel, std::move(done));
    else chooseFiles(panel, std::move(done));
}

} // namespace vellquin
