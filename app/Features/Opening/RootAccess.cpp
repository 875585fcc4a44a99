/*
 * Turns a path into a fresh bookmark when a granted folder holds it, and adds folders to the
 * grants. A lookup goes through reach, which takes a root from the grant store, resolves the
 * root's bookmark and checks the path again before minting. A grant goes from pickFolder through
 * grantChosen to grant, with broad folders held back until a yes. Both directions share the grant
 * store, the bookmarks and one home path, and dialog answers carry a token of alive_ because they
 * can come late.
 */
#include "Features/Opening/RootAccess.hpp"

#include "Platform/Log.hpp"
#include "Storage/RootGrantRule.hpp"
#include "UI/Dialogs.hpp"


#include <giomm/file.h>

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
        // Just a failure of kind invalid is put down to a replaced key; other kinds are logged
        // without the hint to grant again.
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
        // The list holds nothing but the resolved folder, so a path the store accepted is still
        // refused when, say, the bookmark resolves to /data/in and the path is /data/out/x.
        if (!RootGrantRule::root(path, signedRoot, home_)) return std::nullopt;
        // Expansion comes first, so that normalize sees the home folder in place of "~".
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
        // The try sits inside the loop, so one folder that fails does not stop those after it.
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
void askAboutBroadFolders(Gtk::Window* parent, const std::vector<std::string>& broad, std::function<void(bool)> answer) {
    Dialogs::Question question;
    question.heading = "Grant ";
    question.heading.append(broad.size() == 1 ? broad.front() : "these folders");
    question.heading.append("?");
    question.text = "Everything inside ";
    question.text.append(broad.size() == 1 ? "it" : "them");
    question.text.append(", such as ~/.ssh, becomes reachable by a document or an assistant.");
    question.buttons = {"Cancel", "Grant"};
    // The answer is the index into buttons: 1 is Grant, and any other value counts as a no.
    Dialogs::ask(parent, question, [answer = std::move(answer)](std::size_t pressed) { answer(pressed == 1); });
}

} // namespace

void RootAccess::grantChosen(const std::vector<std::string>& folders, const Dialogs::Asker& parent) {
    std::vector<std::string> plain;
    std::vector<std::string> broad;
    // Splitting keeps the chosen order within each list. The plain folders are granted before the
    // question, so a no leaves them granted.
    for (const auto& folder : folders) (RootGrantRule::isBroad(folder, home_) ? broad : plain).push_back(folder);
    grant(plain);
    if (broad.empty()) return;
    // The answer may come after this call has returned, so broad is copied, and the token is
    // tested before grant touches this object.
    auto answer = [this, alive = alive_.token(), broad](bool yes) {
        if (yes && alive) grant(broad);
    };
    if (confirmBroad) confirmBroad(broad, answer);
    else askAboutBroadFolders(parent.window(), broad, answer);
}

void RootAccess::pickFolder(Gtk::Window* parent) {
    Dialogs::Choose request;
    request.kind = Dialogs::Choose::Kind::folders;
    request.title = "Grant Access to Folders";
    request.message =
        "Choose folders Vellquin may reach. A document or an assistant can then add anything inside them without asking.";
    request.acceptLabel = "_Grant";
    request.multiple = true;
    // The window may be gone when the dialog answers, so an Asker is carried along for the second
    // question instead of the bare pointer.
    Dialogs::chooseFiles(parent, request, [this, alive = alive_.token(), asker = Dialogs::Asker(parent)](
                                              std::vector<Glib::RefPtr<Gio::File>> files) {
        if (!alive) return;
        std::vector<std::string> folders;
        for (const auto& file : files) {
            // GIO gives an empty path for a location without a local one; such a choice is
            // skipped.
            if (std::string path = file->get_path(); !path.empty()) folders.push_back(std::move(path));
        }
        grantChosen(folders, asker);
    });
}

} // namespace vellquin
