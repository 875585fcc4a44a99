#pragma once
// The chat app's workspaces (id, name, domain) that its link rule needs,
// read once from the chat app's own state file with the person's consent
// (the person picks the file) and kept in the preferences file under
// "slackWorkspaces": data holding the compact JSON array of the workspaces.
// The key is absent until a first successful reading; nothing else is kept
// (not the file, not where it was).
//
// On Linux the pick is a file chooser that starts in the chat app's state
// folder (SlackWorkspaces::stateDirectory()) with the file preselected when
// it is there. GTK 4 runs no dialog modally, so findWorkspaces answers
// through a callback once the person has chosen. Main thread only.

#include "Links/SlackWorkspace.hpp"
#include "Storage/PreferencesFile.hpp"
#include "Support/Observable.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

namespace vellquin {

class SlackWorkspaceStore {
public:
    static constexpr const char* defaultsKey = "slackWorkspaces";

    // What the file chooser shows.
    struct OpenPanel {
        std::filesystem::path startFolder;
        std::string fileName;
        std::string message;
        std::string prompt;
        // The window it was asked from.
        Gtk::Window* parent = nullptr;
    };
    // Shows the panel and answers the chosen file, or nothing when the person
    // cancelled.
    using Chooser = std::function<void(const OpenPanel&, std::function<void(std::optional<std::filesystem::path>)>)>;

    // Loads the kept workspaces; a kept value that does not decode leaves the
    // list empty and stays stored as it is.
    explicit SlackWorkspaceStore(PreferencesFile& defaults);

    const std::vector<SlackWorkspace>& workspaces() const { return workspaces_.value(); }
    // Told only when the list really changes.
    sigc::signal<void()>& workspacesChanged() { return workspaces_.changed(); }

    // Asks the person for the state file (over `parent`, the window asked
    // from), reads it and keeps its workspaces; `done` gets true when at
    // least one was read and kept.
    void findWorkspaces(Gtk::Window* parent, std::function<void(bool)> done);
    // The reading of a chosen file: false (and one error log line) when it
    // cannot be read or holds no workspace; the kept list stays then.
    bool read(const std::filesystem::path& file);

    // The panel findWorkspaces shows.
    static OpenPanel panel();
    // The GTK file chooser; tests put their own in its place.
    Chooser chooser;
    static void chooseWithGTK(const OpenPanel& panel, std::function<void(std::optional<std::filesystem::path>)> done);

private:
    PreferencesFile& defaults_;
    Observable<std::vector<SlackWorkspace>> workspaces_;
};

} // namespace vellquin
