/*
 * Feeds the AppLinks rules with the workspaces the store holds and the installed-app test, and
 * turns their answers into app links or claims. A match carries either a finished link or a
 * requirement; resolving() gathers what is required and then applies the rules again, while
 * claims() only reports it.
 */
#include "Features/Opening/AppLinkResolver.hpp"

namespace vellquin {

AppLinkResolver::AppClaim AppLinkResolver::AppClaim::linking(std::string appName, URL link,
                                                             std::optional<std::string> suggestedName) {
    return {Kind::link, std::move(appName), std::move(link), std::move(suggestedName), std::nullopt};
}

AppLinkResolver::AppClaim AppLinkResolver::AppClaim::needing(std::string appName, AppLinks::Requirement requirement) {
    return {Kind::needs, std::move(appName), std::nullopt, std::nullopt, requirement};
}

AppLinkResolver::AppLinkResolver(SlackWorkspaceStore& slack, AppLinks::InstalledTest installed)
    : slack_(slack), installed_(std::move(installed)) {}

AppLinks::InstalledTest AppLinkResolver::installedIn(WorkspaceApps& apps) {
    return [&apps](const std::string& desktopID) { return apps.urlForApplication(desktopID).has_value(); };
}

AppLinks::Hints AppLinkResolver::hints() const { return AppLinks::Hints{slack_.workspaces()}; }

std::optional<AppLinks::Matched> AppLinkResolver::match(const URL& url) const {
    return AppLinks::match(url, hints(), installed_);
}

std::optional<URL> AppLinkResolver::rewrite(const URL& url) const {
    return AppLinks::rewrite(url, hints(), installed_);
}

std::string AppLinkResolver::suggestedName(const URL& link, const AppLinks::Rule& rule) const {
    return AppLinks::suggestedName(link, rule, hints());
}

bool AppLinkResolver::asks(const URL& url) const {
    auto matched = match(url);
    return matched && matched->match.requirement().has_value();
}

// Each handled requirement passes done on and returns, so the call after the switch is reached
// only by a value without a case.
void AppLinkResolver::gather(AppLinks::Requirement requirement, Gtk::Window* parent, std::function<void(bool)> done) {
    switch (requirement) {
    case AppLinks::Requirement::slackWorkspaces: slack_.findWorkspaces(parent, std::move(done)); return;
    }
    if (done) done(false);
}

// Without a match, or with a link ready, done runs before this function returns. Only a match with
// a requirement waits for gather(), so callers must cope with both timings.
void AppLinkResolver::resolving(const URL& url, Gtk::Window* parent, std::function<void(std::optional<URL>)> done) {
    auto matched = match(url);
    if (!matched) {
        done(std::nullopt);
        return;
    }
    if (const URL* link = matched->match.linkURL()) {
        done(*link);
        return;
    }
    // The url is captured by value, as the caller's reference may be gone when the answer comes.
    // The life token is checked before rewrite() touches the resolver; if the resolver is gone or
    // gathering failed, done still runs, with nothing.
    gather(*matched->match.requirement(), parent, [this, life = life_.token(), url, done = std::move(done)](bool gathered) {
        // Read again with the workspaces just kept.
        done(gathered && life ? rewrite(url) : std::nullopt);
    });
}

AppLinkResolver::ClaimFunction AppLinkResolver::claims() const {
    // The captured reference does not keep the resolver alive, so the token has to be tested
    // before its first use.
    return [&resolver = *this, life = life_.token()](const URL& url) -> std::optional<AppClaim> {
        if (!life) return std::nullopt;
        auto matched = resolver.match(url);
        if (!matched) return std::nullopt;
        // Testing the requirement first is what allows linkURL() to be dereferenced below without
        // a null check.
        if (auto requirement = matched->match.requirement()) {
            return AppClaim::needing(matched->rule->appName, *requirement);
        }
        const URL& link = *matched->match.linkURL();
        // The name is read from the app link, not the pasted web link.
        return AppClaim::linking(matched->rule->appName, link, resolver.suggestedName(link, *matched->rule));
    };
}

} // namespace vellquin
