#pragma once
// Turns filter lists in the common ad-blocking syntax (EasyList, EasyPrivacy)
// into WebKit's content-blocking JSON: an array of {trigger, action} rules.
//
// What the engine can express is converted; the rest is skipped and counted
// by reason. The output is ordered so that every exception follows what it
// undoes ("ignore-previous-rules" only undoes earlier rules):
//   1. blocking rules, taken from the lists in turn while the cap allows;
//   2. exceptions for loads ("@@pattern");
//   3. element hiding ("##selector"), generic selectors grouped;
//   4. exceptions from element hiding ("@@pattern$elemhide", "$generichide"),
//      which match the page's own load;
//   5. whole-site exceptions ("@@||host^$document").
// Exceptions and hiding rules are always kept; the cap cuts blocking rules.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vellquin {

class FilterListConverter {
public:
    // WebKit (2.50) refuses a list with more rules than this.
    static constexpr std::size_t webKitMaxRules = 150000;
    // Generic selectors share one rule in groups of this many.
    static constexpr std::size_t selectorsPerRule = 256;

    // Why a line gives no rule. The texts are what the build prints.
    enum class Skip {
        regex,                // a /regex/ outside WebKit's subset
        csp,                  // $csp
        redirect,             // $redirect, $redirect-rule, $rewrite
        scriptlet,            // #$#, #%#, ##+js(…)
        proceduralSelector,   // #?#, :has-text(…), :xpath(…), …
        unsupportedOption,    // an option the engine has no form for
        mixedDomains,         // included and excluded domains in one rule
        wildcardDomain,       // "example.*": a domain with any suffix
        nonASCII,             // WebKit's filters and domains are ASCII
        cosmeticException,    // #@# that undoes no generic selector
        overRuleCap,          // a blocking rule past the cap
    };
    static std::string_view text(Skip reason);

    // Where a line goes in the output (see the order above).
    enum class Group { block, exception, hiding, hidingException, siteException };

    struct Rule {
        Group group;
        nlohmann::json json;
    };
    // A cosmetic line, kept apart until the end so generic selectors can be
    // grouped and their exceptions applied.
    struct Hiding {
        std::vector<std::string> ifDomains;      // "*host" entries
        std::vector<std::string> unlessDomains;  // "*host" entries
        std::string selector;
        bool exception = false;
    };
    // Comments, headers and blank lines.
    struct Ignored {};
    using Line = std::variant<Rule, Hiding, Skip, Ignored>;

    explicit FilterListConverter(std::size_t maxRules = webKitMaxRules) : maxRules_(maxRules) {}

    // One line on its own.
    static Line convert(std::string_view line);

    // Adds a whole list (one filter per line).
    void add(std::string_view listText);
    // The rules of every list added so far, in the order above.
    nlohmann::json rules();
    // Skipped lines by reason, including those the cap cut (after rules()).
    const std::map<Skip, std::size_t>& skipped() const { return skipped_; }

private:
    std::size_t maxRules_;
    std::vector<std::vector<nlohmann::json>> blocks_;  // one list per add()
    std::vector<nlohmann::json> exceptions_;
    std::vector<nlohmann::json> hidingExceptions_;
    std::vector<nlohmann::json> siteExceptions_;
    std::vector<Hiding> hiding_;
    std::map<Skip, std::size_t> skipped_;
};

} // namespace vellquin
