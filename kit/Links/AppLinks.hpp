#pragma once
// Which outside app a pasted web link belongs to, and the app's own link
// that opens the same thing in it. A table of nine rules, built once and
// searched in order; every operation is pure and may run on any thread.
//
// Callers ask match() first. A needs(slackWorkspaces) answer means the link
// converts once the chat app's workspaces are known: the caller obtains
// them (SlackWorkspaces) and asks again with them in the hints. The
// shortcut is then named with suggestedName() applied to the app link.
//
// The installed test receives the rule's bundle identifiers, first the main
// one, then the others, until one answers true. On Linux the app answers it
// through AppAliases::find: an identifier without a row is never installed
// here; otherwise one of the row's desktop ids must be installed.
//
// Every value a conversion takes from the web link and puts into the app
// link is percent-encoded (letters, marks and numbers and "-._~/@:" stay),
// so decoded text never reaches the app link raw.

#include "Links/SlackWorkspace.hpp"
#include "Support/Hashing.hpp"
#include "Support/RawValue.hpp"
#include "Support/URL.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

namespace vellquin {

struct AppLinks {
    // What must be known before a link can be converted.
    enum class Requirement { slackWorkspaces };

    // The caption of the button that obtains it: "Find My Workspaces…".
    static std::string_view title(Requirement requirement);
    // The app whose links need it.
    static std::string_view bundleID(Requirement requirement);
    // Exactly that app's identifier (case counts).
    static bool appliesTo(Requirement requirement, std::string_view bundleID);

    // What the caller knows that a conversion may need.
    struct Hints {
        std::vector<SlackWorkspace> slackWorkspaces;

        friend bool operator==(const Hints&, const Hints&) = default;
    };

    // The app link to open, or what is still needed first.
    class Match {
    public:
        static Match link(URL url) { return Match(std::move(url)); }
        static Match needs(Requirement requirement) { return Match(requirement); }

        // The app link; nullptr for a needs match.
        const URL* linkURL() const { return std::get_if<URL>(&value_); }
        std::optional<Requirement> requirement() const;

        auto hashedFields() const { return std::tie(value_); }
        friend bool operator==(const Match&, const Match&) = default;

    private:
        explicit Match(std::variant<URL, Requirement> value) : value_(std::move(value)) {}
        std::variant<URL, Requirement> value_;
    };

    using Convert = std::function<std::optional<Match>(const URL&, const Hints&)>;
    using Name = std::function<std::optional<std::string>(const URL&, const Hints&)>;

    // One row of the table.
    struct Rule {
        std::string appName;
        std::string bundleID;
        // Other editions the app may be installed as.
        std::vector<std::string> otherBundleIDs;
        // Lower-case hosts; each matches itself and every subdomain.
        std::vector<std::string> hosts;
        // How to copy such a link in the app, shown under the address field.
        std::vector<std::string> copySteps;
        // Web link to match; nothing for a form the app cannot open.
        Convert convert;
        // A name from the app link convert made; empty for rules without.
        Name name;

        const std::string& id() const { return bundleID; }
        // bundleID first, then otherBundleIDs.
        std::vector<std::string> allBundleIDs() const;
    };

    // A rule of the table and the match it gave.
    struct Matched {
        const Rule* rule;
        Match match;
    };

    using InstalledTest = std::function<bool(const std::string& bundleID)>;
    // Every app counts as installed.
    static bool everyAppInstalled(const std::string&) { return true; }

    // The table in matching order; made once, thread-safe.
    static const std::vector<Rule>& rules();

    // Exact app name (case counts, no trimming).
    static const Rule* rule(std::string_view appName);
    // The rule whose host is the link's host (case ignored) or a parent
    // domain of it; scheme, port, path and query play no part.
    static const Rule* rule(const URL& url);

    // The rule and its match, when the rule's app is installed and the link
    // converts. A link of an app that is not installed is not converted.
    static std::optional<Matched> match(const URL& url, const Hints& hints,
                                        const InstalledTest& installed = everyAppInstalled);
    // The app link of a link match; nothing otherwise (a needs match too).
    static std::optional<URL> rewrite(const URL& url, const Hints& hints,
                                      const InstalledTest& installed = everyAppInstalled);
    // The rule's name for the app link, else its app name.
    static std::string suggestedName(const URL& link, const Rule& rule, const Hints& hints);

private:
    static std::vector<Rule> makeRules();
};

template <>
struct RawValueCases<AppLinks::Requirement> {
    static constexpr std::string_view typeName = "Requirement";
    static constexpr std::array<std::pair<AppLinks::Requirement, std::string_view>, 1> cases{{
        {AppLinks::Requirement::slackWorkspaces, "slackWorkspaces"},
    }};
};

} // namespace vellquin
