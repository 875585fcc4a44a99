#include "Features/Opening/RootAccess.hpp"

#include "Platform/Log.hpp"
#include "Storage/RootGrantRule.hpp"

#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>

namespace vellquin {

RootAccess::RootAccess(RootGrantStore& grants, BookmarkAccess bookmarks, std::optional<std::string> home)
    : grants_(grants), bookmarks_(std::move(bookmarks)), home_(home ? std::move(*home) : RootGrantRule::realHome()) {}

std::optional<Bookmark> RootAccess::reach(const std::string& path) const {
    auto root = grants_.root(path, home_);
    if (!root) return std::nullopt;
    BookmarkAccess::Resolved folder;
    try {
        folder = bookmarks_.resolve(*root);
    } catch (const BookmarkAccess::Failure&) {
        Log::app().error("the granted folder " + root->displayPath + " could not be resolved");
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
        grant(folders);
    });
    dialog->show();
}

} // namespace vellquin
