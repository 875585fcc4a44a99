/*
 * Turns a request to add something into a panel, and the panel's answer into drafts. pick() is the
 * way in: for files-or-folders it asks through which and calls itself again with the answer;
 * otherwise panel() gathers what to show, chooser shows it and drafts() reads the URLs that come
 * back. Answers arrive through callbacks that capture the flow itself, so it has to outlive an
 * open panel.
 */
#include "Features/Editor/AddShortcutFlow.hpp"

#include "Features/Editor/AppListWindow.hpp"
#include "Features/Opening/Workspace.hpp"
#include "Platform/AppInfo.hpp"
#include "Platform/Log.hpp"
#include "Storage/RootGrantRule.hpp"
#include "Support/PlainText.hpp"
#include "UI/Dialogs.hpp"

#include <giomm/file.h>
#include <gtkmm/window.h>
#include <glib.h>

#include <exception>
#include <filesystem>
#include <memory>

namespace vellquin {

namespace {

// The name a log line gives a chosen item: its last path component.
std::string chosenItemName(const URL& url) {
    // Trailing slashes go first, or a folder's name would come out empty: "/srv/music/" becomes
    // "/srv/music", its last slash is at 4, and the text from 5 on is "music". A lone "/" stays
    // whole.
    std::string path = Workspace::path(url).value_or(url.path());
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    auto slash = path.find_last_of('/');
    return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

void chooseFiles(const AddShortcutFlow::Panel& panel, std::function<void(std::vector<URL>)> done) {
    const bool folder = panel.choice == AddShortcutFlow::Choice::folder;
    Dialogs::Choose request;
    request.kind = folder ? Dialogs::Choose::Kind::folders : Dialogs::Choose::Kind::files;
    request.title = folder ? "Add a Folder" : "Add Files";
    request.message = panel.message;
    request.acceptLabel = "_Add";
    request.multiple = !folder;
    request.startFolder = panel.startFolder;
    Dialogs::chooseFiles(panel.parent, request, [done = std::move(done)](std::vector<Glib::RefPtr<Gio::File>> files) {
        std::vector<URL> chosen;
        for (const auto& file : files) {
            // A file whose URI does not parse is dropped without a log line, so done can get fewer
            // items than were picked.
            if (auto url = URL::parse(file->get_uri())) chosen.push_back(std::move(*url));
        }
        if (done) done(std::move(chosen));
    });
}

void chooseApps(const AddShortcutFlow::Panel& panel, std::function<void(std::vector<URL>)> done) {
    auto window =
        std::make_unique<AppListWindow>(panel.message, panel.apps, AppListWindow::Bar{panel.barName, panel.appsInBar});
    AppListWindow* list = window.get();
    // done is this function's own parameter, held by reference until onAnswer takes it over, so
    // this set-up has to run before chooseApps returns.
    Dialogs::present(panel.parent, std::move(window), [list, &done](std::function<void()> release) {
        list->onAnswer = [release, done = std::move(done)](std::vector<std::string> ids) {
            release();
            std::vector<URL> chosen;
            for (const std::string& id : ids) {
                std::optional<std::string> file = AppInfo::fileForID(id);
                std::optional<URL> url = file ? Workspace::fileURL(*file) : std::nullopt;
                if (url) chosen.push_back(std::move(*url));
                else Log::app().error("cannot add " + id + ": it is no longer installed");
            }
            if (done) done(std::move(chosen));
        };
    });
}

} // namespace

// askingOnScreen() runs before folderApp_ is set, as members are set in the order they are
// declared; that works because the function it returns reads folderApp_ only when called.
// bookmarks is kept by reference and must outlive the flow.
AddShortcutFlow::AddShortcutFlow(const BookmarkAccess& bookmarks, AppSource apps, BarSource bar,
                                 FolderAppSource folderApp)
    : chooser(&chooseWithGTK), which(askingOnScreen()), bookmarks_(bookmarks), apps_(std::move(apps)),
      bar_(std::move(bar)), folderApp_(std::move(folderApp)) {}

AddShortcutFlow::Which AddShortcutFlow::askingOnScreen() {
    return [this](Gtk::Window* parent, std::function<void(std::optional<Choice>)> answer) {
        askWhichWithGTK(parent, whichText(folderApp_ ? folderApp_() : std::nullopt), std::move(answer));
    };
}

std::string AddShortcutFlow::folderOpener(const std::optional<std::string>& folderApp) {
    return folderApp && !folderApp->empty() ? *folderApp : std::string("the file manager");
}

std::string AddShortcutFlow::whichText(const std::optional<std::string>& folderApp) {
    return "A folder opens in " + folderOpener(folderApp) + ", or in the app you choose for it.";
}

// The sources are asked anew on each call, so a panel shows what they report at that moment.
// parent stays null here; pick() fills it in.
AddShortcutFlow::Panel AddShortcutFlow::panel(Choice choice) const {
    Panel panel;
    panel.choice = choice == Choice::filesOrFolders ? Choice::files : choice;
    if (choice == Choice::apps) {
        panel.message = "Choose apps to add to the panel.";
        if (apps_) panel.apps = apps_();
        if (bar_) {
            Bar bar = bar_();
            panel.barName = std::move(bar.name);
            panel.appsInBar = std::move(bar.apps);
        }
    } else {
        panel.message = panel.choice == Choice::folder ? "Choose a folder to add to the panel."
                                                       : "Choose files to add to the panel.";
        panel.startFolder = documentsFolder();
    }
    return panel;
}

// With no which set, filesOrFolders falls through to the file panel, since panel() turns it into
// files. With no chooser, done gets an empty list before pick() returns.
void AddShortcutFlow::pick(Choice choice, Gtk::Window* parent, Done done) {
    if (choice == Choice::filesOrFolders && which) {
        // The window may be gone by the time the question is answered.
        which(parent, [this, asker = Dialogs::Asker(parent), done = std::move(done)](std::optional<Choice> chosen) {
            // An empty optional differs from both values, so Cancel ends here. So would apps or
            // filesOrFolders, which keeps the second pick() from asking the question again.
            if (chosen != Choice::files && chosen != Choice::folder) {
                if (done) done({});
                return;
            }
            pick(*chosen, asker.window(), done);
        });
        return;
    }
    if (!chooser) {
        if (done) done({});
        return;
    }
    Panel shown = panel(choice);
    shown.parent = parent;
    chooser(shown, [this, done = std::move(done)](std::vector<URL> chosen) {
        Drafts result = drafts(chosen);
        if (done) done(std::move(result));
    });
}

AddShortcutFlow::Drafts AddShortcutFlow::drafts(const std::vector<URL>& chosen) const {
    Drafts result;
    for (const URL& url : chosen) {
        // The try sits inside the loop so that one unreadable item costs only itself. After a
        // failure, positions in the result no longer match those in chosen.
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
    // Empty text counts as unknown in both arguments. With no desktop folder and a home of
    // "/home/user" the result is "/home/user/Documents"; whether that folder exists is not
    // checked.
    if (desktopDocuments && !desktopDocuments->empty()) return desktopDocuments;
    if (!userHome || userHome->empty()) return std::nullopt;
    return (std::filesystem::path(*userHome) / "Documents").string();
}

std::optional<std::string> AddShortcutFlow::documentsFolder() {
    std::optional<std::string> desktop;
    // GLib returns null when no Documents folder is configured, and a std::string cannot be built
    // from null.
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)) desktop = std::string(folder);
    return documentsFolder(desktop, RootGrantRule::realHome());
}

void AddShortcutFlow::askWhichWithGTK(Gtk::Window* parent, const std::string& text,
                                      std::function<void(std::optional<Choice>)> answer) {
    Dialogs::Question question;
    question.title = "Add to the Panel";
    question.heading = "Add files or a folder?";
    question.text = PlainText::forDisplay(text);
    // The answer below is read by position in this list: 1 is the folder, 2 the files, anything
    // else a cancel. A new order has to be carried over there and to defaultButton and
    // cancelButton.
    question.buttons = {"Cancel", "_A Folder", "_Files"};
    question.defaultButton = 2;
    question.cancelButton = 0;
    question.neutral = true;
    Dialogs::ask(parent, question, [answer = std::move(answer)](std::size_t pressed) {
        if (!answer) return;
        if (pressed == 1) answer(Choice::folder);
        else if (pressed == 2) answer(Choice::files);
        else answer(std::nullopt);
    });
}

void AddShortcutFlow::chooseWithGTK(const Panel& panel, std::function<void(std::vector<URL>)> done) {
    if (panel.choice == Choice::apps) chooseApps(panel, std::move(done));
    else chooseFiles(panel, std::move(done));
}

} // namespace vellquin
