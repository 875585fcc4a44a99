#include "Features/Opening/RootAccess.hpp"

#include "Platform/Log.hpp"
#include "Storage/RootGrantRule.hpp"

#include <glibmm/main.h>
#include <gtkmm/application.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <memory>

namespace vellquin {

RootAccess::RootAccess(RootGrantStore& grants, BookmarkAccess bookmarks, std::optional<std::string> home)
    : grants_(grants), bookmarks_(std::move(bookmarks)), home_(home ? std::move(*home) : RootGrantRule::realHome()) {}

std::optional<Bookmark> RootAccess::reach(const std::string& path) const {
    auto root = grants_.root(path, home_);
    if (!root) return std::nullopt;
    BookmarkAccess::Resolved folder;
    try {
        folder = bookmarks_.resolve(*root);
    } catch (const BookmarkAccess::Failure& failure) {
        const bool keyReplaced =
            failure.kind() == BookmarkAccess::Failure::Kind::invalid && bookmarks_.keyReplaced();
        Log::app().error("the granted folder " + root->displayPath + " could not be resolved" +
                         (keyReplaced ? ": it was granted under a bookmark key that was damaged and replaced, "
                                        "so it must be granted again"
                                      : ""));
        return std::nullopt;
    }
    return BookmarkAccess::withAccess(folder.path, [&](const std::string& granted) -> std::optional<Bookmark> {
        // The folder the signed bookmark names must hold the item too.
        const std::vector<Bookmark> signedRoot{Bookmark({}, granted)};
        if (!RootGrantRule::root(path, signedRoot, home_)) return std::nullopt;
        auto item = RootGrantRule::normalize(RootGrantRule::expand(path, home_));
        if (!item) return std::nullopt;
        try {
            return bookmarks_.mint(*item);
        } catch (const BookmarkAccess::Failure&) {
            return std::nullopt;
        }
    });
}

void RootAccess::grant(const std::vector<std::string>& folders) {
    for (const auto& folder : folders) {
        try {
            grants_.add(bookmarks_.mint(folder));
        } catch (const BookmarkAccess::Failure& failure) {
            Log::app().error("cannot grant " + folder + ": " + failure.what());
        }
    }
}

namespace {

// Everything inside a broad folder becomes reachable, the keys in "~/.ssh"
// included, so the person says yes to it on its own.
void askAboutBroadFolders(const std::vector<std::string>& broad, std::function<void(bool)> answer) {
    Gtk::Window* parent = nullptr;
    if (auto app = Gtk::Application::get_default()) {
        if (auto gtkApp = std::dynamic_pointer_cast<Gtk::Application>(app)) parent = gtkApp->get_active_window();
    }
    std::string question = "Grant ";
    question.append(broad.size() == 1 ? broad.front() : "these folders");
    question.append("?");
    std::string detail = "Everything inside ";
    detail.append(broad.size() == 1 ? "it" : "them");
    detail.append(", such as ~/.ssh, becomes reachable by a document or an assistant.");
    // Deleted on an idle turn after its answer, outside its own handler.
    auto* dialog = new Gtk::MessageDialog(question, false, Gtk::MessageType::WARNING, Gtk::ButtonsType::NONE, true);
    dialog->set_secondary_text(detail);
    dialog->add_button("Cancel", Gtk::ResponseType::CANCEL);
    dialog->add_button("Grant", Gtk::ResponseType::ACCEPT);
    dialog->set_default_response(Gtk::ResponseType::CANCEL);
    if (parent) dialog->set_transient_for(*parent);
    dialog->signal_response().connect([dialog, answer = std::move(answer)](int response) mutable {
        dialog->hide();
        answer(response == Gtk::ResponseType::ACCEPT);
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
    });
    dialog->show();
}

} // namespace

void RootAccess::grantChosen(const std::vector<std::string>& folders) {
    std::vector<std::string> plain;
    std::vector<std::string> broad;
    for (const auto& folder : folders) (RootGrantRule::isBroad(folder, home_) ? broad : plain).push_back(folder);
    grant(plain);
    if (broad.empty()) return;
    auto answer = [this, broad](bool yes) {
        if (yes) grant(broad);
    };
    if (confirmBroad) confirmBroad(broad, answer);
    else askAboutBroadFolders(broad, answer);
}

void RootAccess::pickFolder() {
    auto dialog = Gtk::FileChooserNative::create(
        "Choose folders Vellquin may reach. A document or an assistant can then add anything inside them without asking.",
        Gtk::FileChooser::Action::SELECT_FOLDER, "Grant", "Cancel");
    dialog->set_select_multiple(true);
    dialog->set_modal(true);
    auto keep = std::make_shared<Glib::RefPtr<Gtk::FileChooserNative>>(dialog);
    dialog->signal_response().connect([this, keep](int response) {
        std::vector<std::string> folders;
        if (response == Gtk::ResponseType::ACCEPT) {
            auto files = (*keep)->get_files();
            for (guint i = 0; i < files->get_n_items(); ++i) {
                auto file = std::dynamic_pointer_cast<Gio::File>(files->get_object(i));
                if (file) folders.push_back(file->get_path());
            }
        }
        keep->reset();
        grantChosen(folders);
    });
    dialog->show();
}

} // namespace vellquin
