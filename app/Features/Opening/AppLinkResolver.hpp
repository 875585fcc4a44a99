#pragma once
// The app's one bridge from a pasted web link to a link into an installed
// app: the link rules (AppLinks) get the installed-app test of this desktop
// and the chat workspaces of the SlackWorkspaceStore, and a rule that needs
// the workspaces can have them asked for.
//
// The shortcut editor's draft takes claims(): a function from a pasted URL to
// what it could become (an AppClaim). The function holds the resolver
// weakly, so a draft that outlives it claims nothing. The workspaces are read
// from the store at every use, never cached.
//
// Linux form: an app counts as installed when the workspace finds it
// (Workspace::urlForApplication: the id as a desktop id, else its AppAliases
// row's desktop ids or default handler). Asking
// for the workspaces shows a file chooser, which GTK 4 does not run modally,
// so resolving answers through a callback. Main thread only.

#include "Features/Opening/SlackWorkspaceStore.hpp"
#include "Features/Opening/WorkspaceApps.hpp"
#include "Links/AppLinks.hpp"
#include "Support/Lifetime.hpp"
#include "Support/URL.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vellquin {

class AppLinkResolver {
public:
    // What a pasted link could become.
    struct AppClaim {
        enum class Kind { link, needs };
        Kind kind;
        std::string appName;
        // The app link and the name to offer, for link.
        std::optional<URL> link;
        std::optional<std::string> suggestedName;
        // What must be gathered first, for needs.
        std::optional<AppLinks::Requirement> requirement;

        static AppClaim linking(std::string appName, URL link, std::optional<std::string> suggestedName);
        static AppClaim needing(std::string appName, AppLinks::Requirement requirement);
        friend bool operator==(const AppClaim&, const AppClaim&) = default;
    };
    using ClaimFunction = std::function<std::optional<AppClaim>(const URL&)>;

    AppLinkResolver(SlackWorkspaceStore& slack, AppLinks::InstalledTest installed);
    AppLinkResolver(const AppLinkResolver&) = delete;
    AppLinkResolver& operator=(const AppLinkResolver&) = delete;

    // A rule claims the link but needs something gathered first.
    bool asks(const URL& url) const;
    // The app link for a web link, gathering the workspaces first (asked
    // over `parent`) when the rule needs them; nothing when no app link can
    // be made.
    void resolving(const URL& url, Gtk::Window* parent, std::function<void(std::optional<URL>)> done);
    // What the editor's draft keeps as its app claim.
    ClaimFunction claims() const;

    // Gets what the requirement asks for, asking over `parent`; true when
    // it was read and kept.
    void gather(AppLinks::Requirement requirement, Gtk::Window* parent, std::function<void(bool)> done);

    // The chat workspaces the store holds now.
    AppLinks::Hints hints() const;
    std::optional<AppLinks::Matched> match(const URL& url) const;
    std::optional<URL> rewrite(const URL& url) const;
    std::string suggestedName(const URL& link, const AppLinks::Rule& rule) const;

    // Whether the desktop's apps hold the app a catalogue names (above);
    // `apps` must outlive the test.
    static AppLinks::InstalledTest installedIn(WorkspaceApps& apps);

    SlackWorkspaceStore& slack() { return slack_; }

private:
    SlackWorkspaceStore& slack_;
    AppLinks::InstalledTest installed_;
    // What claims() and pending answers ask after.
    Lifetime life_;
};

} // namespace vellquin
