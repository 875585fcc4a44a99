/*
 * Takes a pasted web link to the app link that replaces it. The host picks one row of the table,
 * the installed test is asked about that row's identifiers, and only then does the row's converter
 * run. rewrite() goes through match() and keeps just a finished link, while suggestedName() works
 * from a row and link the caller already holds.
 */
#include "Links/AppLinks.hpp"

#include "Support/URLComponents.hpp"
#include "Support/Unicode.hpp"

namespace vellquin {

std::string_view AppLinks::title(Requirement) {
    return "Find My Workspaces…";
}

std::string_view AppLinks::bundleID(Requirement) {
    return "com.tinyspeck.slackmacgap";
}

bool AppLinks::appliesTo(Requirement requirement, std::string_view bundleID) {
    return bundleID == AppLinks::bundleID(requirement);
}

std::optional<AppLinks::Requirement> AppLinks::Match::requirement() const {
    if (const Requirement* r = std::get_if<Requirement>(&value_)) return *r;
    return std::nullopt;
}

std::vector<std::string> AppLinks::Rule::allBundleIDs() const {
    std::vector<std::string> out{bundleID};
    out.insert(out.end(), otherBundleIDs.begin(), otherBundleIDs.end());
    return out;
}

const std::vector<AppLinks::Rule>& AppLinks::rules() {
    // Never changed after it is built, so the Rule pointers given out by rule() and held in
    // Matched stay valid.
    static const std::vector<Rule> rules = makeRules();
    return rules;
}

const AppLinks::Rule* AppLinks::rule(std::string_view appName) {
    for (const Rule& rule : rules())
        if (rule.appName == appName) return &rule;
    return nullptr;
}

const AppLinks::Rule* AppLinks::rule(const URL& url) {
    if (!url.host()) return nullptr;
    std::string host = Unicode::lowercased(*url.host());
    for (const Rule& rule : rules()) {
        for (const std::string& h : rule.hosts) {
            if (host == h || URLComponents::isSubdomain(host, h)) return &rule;
        }
    }
    return nullptr;
}

std::optional<AppLinks::Matched> AppLinks::match(const URL& url, const Hints& hints, const InstalledTest& installed) {
    const Rule* found = rule(url);
    if (!found) return std::nullopt;
    bool isInstalled = false;
    for (const std::string& id : found->allBundleIDs()) {
        if (installed(id)) {
            isInstalled = true;
            break;
        }
    }
    // Tested before converting, so a needs answer never comes back for an app that is not
    // installed.
    if (!isInstalled) return std::nullopt;
    std::optional<Match> converted = found->convert(url, hints);
    if (!converted) return std::nullopt;
    return Matched{found, std::move(*converted)};
}

std::optional<URL> AppLinks::rewrite(const URL& url, const Hints& hints, const InstalledTest& installed) {
    auto matched = match(url, hints, installed);
    if (!matched || !matched->match.linkURL()) return std::nullopt;
    return *matched->match.linkURL();
}

std::string AppLinks::suggestedName(const URL& link, const Rule& rule, const Hints& hints) {
    if (rule.name) {
        // The function may be unset, and calling an empty std::function throws; a set one may
        // still find no name.
        if (auto name = rule.name(link, hints)) return *name;
    }
    return rule.appName;
}

} // namespace vellquin
