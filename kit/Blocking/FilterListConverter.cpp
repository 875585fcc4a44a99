/*
 * Turns ad-blocking filter lists into the JSON rules of WebKit's content blockers. add() cuts a
 * list into lines, and convert() makes each a finished network rule, a hiding entry, a skip reason
 * or nothing, which add() files by group. rules() comes after the last add(), because a hiding
 * exception can change a selector from another list and the cap is shared between lists. It writes
 * blocks first and exceptions after them, since "ignore-previous-rules" lifts only what stands
 * before it. Skipped lines are counted in skipped_, to which rules() adds, so the counts are
 * complete only after it.
 */
#include "Blocking/FilterListConverter.hpp"

#include "Support/Unicode.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_set>

namespace vellquin {

namespace {

using Json = nlohmann::json;
using Skip = FilterListConverter::Skip;

// The result is a view into the caller's text, as are the parts from splitFilter(), so that text
// must outlive them. Dropping "\r" lets lists with CRLF line ends through.
std::string_view trimmedFilter(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool isASCIIFilter(std::string_view text) {
    // Where char is signed, a byte such as 0xC3 is negative and would pass the test without the
    // cast.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string lowercasedASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part, so
// each caller decides what an empty part means.
std::vector<std::string_view> splitFilter(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

// WebKit's resource types, in the order rules list them.
constexpr std::array<std::string_view, 11> resourceTypeOrder = {
    "document", "image", "style-sheet", "script", "font", "media", "popup", "ping", "fetch", "websocket", "other"};

// A filter option naming a kind of load, as WebKit names it.
std::optional<std::string_view> resourceType(std::string_view option) {
    static const std::map<std::string_view, std::string_view> table = {
        {"script", "script"},         {"image", "image"},          {"stylesheet", "style-sheet"},
        {"css", "style-sheet"},       {"font", "font"},            {"media", "media"},
        {"subdocument", "document"},  {"frame", "document"},       {"document", "document"},
        {"doc", "document"},          {"xmlhttprequest", "fetch"}, {"xhr", "fetch"},
        {"websocket", "websocket"},   {"ping", "ping"},            {"beacon", "ping"},
        {"popup", "popup"},           {"object", "other"},         {"object-subrequest", "other"},
        {"other", "other"}};
    // The match is exact, so the caller lower-cases the name and takes off "~" first. The view
    // returned points at a literal in the table and does not depend on the filter's line.
    const auto found = table.find(option);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

// Domain lists of "$domain=a.com|~b.com" and "a.com,~b.com##…" as WebKit's
// "*host" entries (the host and every name below it).
std::optional<Skip> readDomains(std::string_view list, char separator, std::vector<std::string>& included,
                                std::vector<std::string>& excluded) {
    // With "|" as separator, "a.com|~B.com" puts "*a.com" in included and "*b.com" in excluded. A
    // skip can leave both lists half filled, so the callers give up the whole line.
    for (auto entry : splitFilter(list, separator)) {
        entry = trimmedFilter(entry);
        const bool negated = !entry.empty() && entry.front() == '~';
        if (negated) entry.remove_prefix(1);
        if (entry.empty()) continue;
        if (!isASCIIFilter(entry)) return Skip::nonASCII;
        // "example.*" (any suffix) and "/regex/" domains have no WebKit form.
        if (entry.ends_with(".*")) return Skip::wildcardDomain;
        // Stands after the ".*" test, because "example.*" holds a "*" too and would be counted
        // here under the wrong reason.
        if (entry.find_first_of("*/|^:") != std::string_view::npos) return Skip::unsupportedOption;
        // Built piece by piece: GCC 12 at -O3 takes `"*" + string` for an
        // overflowing copy and warns.
        std::string domain(1, '*');
        domain += lowercasedASCII(entry);
        (negated ? excluded : included).push_back(std::move(domain));
    }
    return std::nullopt;
}

// Whether a /regex/ filter stays inside the subset WebKit's URL filters
// understand: literals, escaped punctuation, ".", classes, groups and the
// quantifiers "*", "+", "?"; "^" only first and "$" only last; no
// alternation, counted repetition, look-around or class escapes.
bool isWebKitRegex(std::string_view re) {
    bool inClass = false;
    for (std::size_t i = 0; i < re.size(); ++i) {
        const char c = re[i];
        if (static_cast<unsigned char>(c) >= 0x80) return false;
        if (c == '\\') {
            if (i + 1 >= re.size()) return false;
            // The escaped character is consumed here, so "\]" does not close a class and "\|" is
            // no alternation. A letter or digit after the backslash, as in "\d" or "\1", is a
            // class escape or a back-reference and is refused.
            const char next = re[++i];
            if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9'))
                return false;
            continue;
        }
        // Inside a class "|", "{" and "$" are plain characters, so only the closing bracket
        // matters: "[^|]" passes while a bare "|" does not.
        if (inClass) {
            if (c == ']') inClass = false;
            continue;
        }
        switch (c) {
        case '[': inClass = true; break;
        case '|':
        case '{':
        case '}': return false;
        case '(':
            if (i + 1 < re.size() && re[i + 1] == '?') return false;
            break;
        case '^':
            if (i != 0) return false;
            break;
        case '$':
            if (i + 1 != re.size()) return false;
            break;
        default: break;
        }
    }
    // A class still open at the end, as in "ads[0-9", is malformed.
    return !inClass && !re.empty();
}

// The separator "^": anything but a letter, a digit or one of "_-.%", or
// the end of the address. WebKit has no alternation, so at the end of a
// pattern the end is folded into an optional group anchored with "$"; right
// after a "||host" the address always goes on with "/" or ":".
constexpr std::string_view separatorClass = "[^a-z0-9_.%-]";

// Builds the regex in one pass, after the anchors are taken off both ends. "||ads.example.com^"
// becomes "^[a-z-]+://([^/:]+\.)?ads\.example\.com[/:]": the bars give the scheme and subdomain
// part, each dot is escaped, and "^" is still in the host, so it becomes "[/:]".
std::string patternRegex(std::string_view pattern) {
    std::string re;
    bool hostAnchor = false;
    if (pattern.starts_with("||")) {
        hostAnchor = true;
        pattern.remove_prefix(2);
        re = "^[a-z-]+://([^/:]+\\.)?";
    } else if (pattern.starts_with('|')) {
        pattern.remove_prefix(1);
        re = "^";
    }
    bool endAnchor = false;
    if (pattern.ends_with('|')) {
        // The bar is taken off now, or the loop would escape it as a literal; the "$" for it is
        // added after the loop.
        endAnchor = true;
        pattern.remove_suffix(1);
    }
    // An unanchored pattern matches anywhere already.
    if (re.empty()) {
        while (pattern.starts_with('*')) pattern.remove_prefix(1);
    }
    // Without an end anchor anything may follow already. With one, as in "a*|", the star has to
    // stay to reach the end: "a.*$".
    if (!endAnchor) {
        while (pattern.ends_with('*')) pattern.remove_suffix(1);
    }

    // True while the loop is still in the host of a "||" pattern, until a "/", "?" or "=" or the
    // first "^"; it decides what "^" turns into.
    bool inHost = hostAnchor;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const bool last = i + 1 == pattern.size();
        if (c == '/' || c == '?' || c == '=') inHost = false;
        switch (c) {
        case '*':
            // "a**b" gives "a.*b". A literal dot is written "\.", so this ending can only come
            // from an earlier star.
            if (!re.ends_with(".*")) re += ".*";
            break;
        case '^':
            if (inHost) {
                re += "[/:]";
                inHost = false;
            } else if (last && !endAnchor) {
                // "/ads^" gives "/ads([^a-z0-9_.%-].*)?$", which matches an address ending in
                // "/ads" and one with "/ads?x", but not "/adserver". The "$" is already written
                // and no character is left, so the function returns here.
                re += "(";
                re += separatorClass;
                re += ".*)?$";
                return re;
            } else {
                // In the middle of a pattern or before an end anchor, one separator character has
                // to be there.
                re += separatorClass;
            }
            break;
        case '.':
        case '?':
        case '+':
        case '(':
        case ')':
        case '[':
        case ']':
        case '{':
        case '}':
        case '\\':
        case '$':
        case '|':
            // These are literals in a filter but operators in a regex.
            re += '\\';
            re += c;
            break;
        default: re += c; break;
        }
    }
    if (endAnchor) re += '$';
    // Nothing is left of a pattern made only of stars: "*$script" matches by its options alone.
    if (re.empty()) re = ".*";
    return re;
}

// The kind settles the line's fate in convertCosmetic(): hide and exception are converted, the
// other two are skipped with a reason.
struct CosmeticMarker {
    std::string_view text;
    enum Kind { hide, exception, procedural, scriptlet } kind;
};

// Where a cosmetic filter's marker starts, with the marker; the domain list
// before it holds no character a network filter would.
std::optional<std::pair<std::size_t, CosmeticMarker>> findCosmeticMarker(std::string_view line) {
    // No marker is the beginning of another, so at one position at most one can match and the
    // table's order does not matter.
    static const std::array<CosmeticMarker, 10> markers = {{{"#@$#", CosmeticMarker::scriptlet},
                                                            {"#@%#", CosmeticMarker::scriptlet},
                                                            {"#@?#", CosmeticMarker::procedural},
                                                            {"#$?#", CosmeticMarker::scriptlet},
                                                            {"#$#", CosmeticMarker::scriptlet},
                                                            {"#%#", CosmeticMarker::scriptlet},
                                                            {"#?#", CosmeticMarker::procedural},
                                                            {"#@#", CosmeticMarker::exception},
                                                            {"##", CosmeticMarker::hide},
                                                            {"$$", CosmeticMarker::procedural}}};
    // The leftmost marker wins: in "example.com##.ad" it is found at 11, leaving "example.com" as
    // the domain list and ".ad" as the selector.
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] != '#' && line[at] != '$') continue;
        for (const auto& marker : markers) {
            if (line.substr(at).starts_with(marker.text)) {
                const auto domains = line.substr(0, at);
                // Such a character belongs to an address or an exception, so "||a.com/x##y" is
                // left to convertNetwork().
                if (domains.find_first_of("/|^@\"!$ ") != std::string_view::npos) return std::nullopt;
                return std::make_pair(at, marker);
            }
        }
        if (line[at] == '$') return std::nullopt;  // a network filter's options
    }
    return std::nullopt;
}

// Selector syntax only script-based blockers understand.
bool isProcedural(std::string_view selector) {
    static const std::array<std::string_view, 22> tokens = {
        ":-abp-", ":has-text(", ":contains(", ":xpath(", ":upward(", ":remove(", ":style(", ":matches-css",
        ":min-text-length(", ":watch-attr(", ":matches-path(", ":others(", ":remove-attr(", ":remove-class(",
        ":matches-attr(", ":matches-media(", ":matches-prop(", ":shadow(", ":spath(", ":nth-ancestor(",
        ":if(", ":if-not("};
    // These two are told by how the selector starts, while the tokens count anywhere in it, as in
    // ".ad:has-text(x) > a".
    if (selector.starts_with('^') || selector.starts_with("+js(")) return true;
    return std::any_of(tokens.begin(), tokens.end(),
                       [&](std::string_view token) { return selector.find(token) != std::string_view::npos; });
}

// A selector WebKit may refuse (pseudo-classes, pseudo-elements) gets a rule
// of its own: WebKit drops a rule whose selector list does not parse, and a
// group would lose every selector with it.
bool isGroupable(std::string_view selector) {
    // "a[href*="x:y"]" may be grouped, since its colon is inside quotes and brackets; "a:hover"
    // may not. A quote or bracket left open also rules a selector out, as it would swallow the
    // ones joined after it.
    char quote = 0;
    int brackets = 0;
    for (const char c : selector) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if ((c == ':' || c == ',' || c == '\\') && brackets == 0) {
            return false;
        }
    }
    return quote == 0 && brackets == 0;
}

FilterListConverter::Line convertCosmetic(std::string_view line, std::size_t at, const CosmeticMarker& marker) {
    const auto selector = trimmedFilter(line.substr(at + marker.text.size()));
    if (marker.kind == CosmeticMarker::scriptlet) return Skip::scriptlet;
    if (marker.kind == CosmeticMarker::procedural) return Skip::proceduralSelector;
    // Stands before isProcedural(), which knows "+js(" too but would have it counted under the
    // other reason.
    if (selector.starts_with("+js(")) return Skip::scriptlet;
    if (selector.empty() || isProcedural(selector)) return Skip::proceduralSelector;

    FilterListConverter::Hiding hiding;
    hiding.selector = std::string(selector);
    hiding.exception = marker.kind == CosmeticMarker::exception;
    if (auto skip = readDomains(line.substr(0, at), ',', hiding.ifDomains, hiding.unlessDomains)) return *skip;
    // A WebKit trigger takes "if-domain" or "unless-domain", not both.
    if (!hiding.ifDomains.empty() && !hiding.unlessDomains.empty()) return Skip::mixedDomains;
    // rules() applies an exception by adding its domains to those a generic selector leaves out.
    // "~a.com#@#.ad", everywhere but on one site, cannot be put that way.
    if (hiding.exception && !hiding.unlessDomains.empty()) return Skip::cosmeticException;
    return hiding;
}

FilterListConverter::Line convertNetwork(std::string_view line) {
    using Group = FilterListConverter::Group;
    const bool exception = line.starts_with("@@");
    if (exception) line.remove_prefix(2);

    std::string_view pattern = line;
    std::string_view options;
    // The last "$" starts the options only when an option name can follow: "/ads$script" splits
    // into "/ads" and "script", while in "/ads[0-9]$/" the "$" is followed by "/" and stays part
    // of the regex.
    if (const auto dollar = line.rfind('$'); dollar != std::string_view::npos && dollar + 1 < line.size()) {
        const char first = line[dollar + 1];
        if ((first >= 'a' && first <= 'z') || (first >= '0' && first <= '9') || first == '~' || first == '_') {
            pattern = line.substr(0, dollar);
            options = line.substr(dollar + 1);
        }
    }

    // The views in these sets point at the literals of resourceType()'s table, not at the
    // lower-cased name, which is gone after each turn of the loop.
    std::set<std::string_view> included;
    std::set<std::string_view> excluded;
    std::vector<std::string> ifDomains;
    std::vector<std::string> unlessDomains;
    std::optional<std::string_view> loadType;
    bool caseSensitive = false;
    bool hidingException = false;
    bool documentException = false;
    if (!options.empty()) {
        for (auto option : splitFilter(options, ',')) {
            option = trimmedFilter(option);
            const auto equals = option.find('=');
            // Only the name is lower-cased, as option names are compared exactly below;
            // readDomains() does the same for the domains in the value. Without "=" the whole
            // option is the name.
            auto name = lowercasedASCII(option.substr(0, equals));
            const auto value = equals == std::string_view::npos ? std::string_view() : option.substr(equals + 1);
            const bool negated = name.starts_with('~');
            if (negated) name.erase(0, 1);

            if (name == "third-party" || name == "3p") {
                // "~third-party" means the same as "first-party". When several such options are
                // given, the last one holds.
                loadType = negated ? "first-party" : "third-party";
            } else if (name == "first-party" || name == "1p") {
                loadType = negated ? "third-party" : "first-party";
            } else if (name == "domain" || name == "from") {
                if (auto skip = readDomains(value, '|', ifDomains, unlessDomains)) return *skip;
            } else if (name == "match-case") {
                caseSensitive = true;
            } else if (name == "important" || name == "all") {
                // Every block here already wins over nothing but exceptions.
            } else if (name == "csp") {
                return Skip::csp;
            } else if (name == "redirect" || name == "redirect-rule" || name == "rewrite" || name == "empty" ||
                       name == "mp4") {
                return Skip::redirect;
            } else if (exception && (name == "elemhide" || name == "ehide" || name == "generichide" ||
                                     name == "ghide" || name == "specifichide" || name == "shide")) {
                // These names count only after "@@". On a block they reach resourceType(), which
                // does not know them, and the line is skipped.
                hidingException = true;
            } else if (exception && (name == "document" || name == "doc") && !negated) {
                // Without "@@", or with "~", the same word goes on to resourceType() as an
                // ordinary kind of load.
                documentException = true;
            } else if (auto type = resourceType(name)) {
                (negated ? excluded : included).insert(*type);
            } else {
                // One unknown option gives up the whole line: leaving the option out would make
                // the rule act on other loads than the filter means.
                return Skip::unsupportedOption;
            }
        }
    }
    if (!ifDomains.empty() && !unlessDomains.empty()) return Skip::mixedDomains;

    if (pattern.empty() && ifDomains.empty() && unlessDomains.empty() && included.empty() && excluded.empty() &&
        !documentException)
        return Skip::unsupportedOption;  // would match every load
    if (!isASCIIFilter(pattern)) return Skip::nonASCII;

    std::string re;
    // The length test keeps "//" a plain pattern. "/ads[0-9]+/" loses its slashes and is used as
    // "ads[0-9]+" if isWebKitRegex() accepts it.
    if (pattern.size() > 2 && pattern.front() == '/' && pattern.back() == '/') {
        re = std::string(pattern.substr(1, pattern.size() - 2));
        if (!isWebKitRegex(re)) return Skip::regex;
    } else {
        re = patternRegex(pattern);
    }

    Json trigger = Json::object();
    Group group = exception ? Group::exception : Group::block;
    if (documentException) {
        // The whole site: every load of a page whose host is the filter's.
        std::string_view host = pattern;
        // "@@||a.com^$document" becomes "url-filter" ".*" with "if-domain" "*a.com". "if-domain"
        // looks at the page and not at the address loaded, so the host has to move there, and only
        // a bare host after "||" can.
        if (!host.starts_with("||")) return Skip::unsupportedOption;
        host.remove_prefix(2);
        if (host.ends_with('^')) host.remove_suffix(1);
        if (host.empty() || host.find_first_of("/*^|?:") != std::string_view::npos || !ifDomains.empty() ||
            !unlessDomains.empty())
            return Skip::unsupportedOption;
        trigger["url-filter"] = ".*";
        trigger["if-domain"] = Json::array({"*" + lowercasedASCII(host)});
        return FilterListConverter::Rule{Group::siteException,
                                         Json{{"trigger", trigger}, {"action", {{"type", "ignore-previous-rules"}}}}};
    }
    trigger["url-filter"] = re;
    // WebKit ignores case in "url-filter" unless this key is true.
    if (caseSensitive) trigger["url-filter-is-case-sensitive"] = true;
    if (hidingException) {
        // Element hiding follows the page's own load.
        group = Group::hidingException;
        // Replaces whatever types the options named.
        included = {"document"};
        excluded.clear();
    }
    if (!included.empty() || !excluded.empty()) {
        Json types = Json::array();
        for (const auto type : resourceTypeOrder) {
            // With only negated types, the rest is meant, except popups and pages: "~script"
            // leaves image, style-sheet, font, media, ping, fetch, websocket and other. A page or
            // popup is covered only when named.
            const bool wanted = included.empty() ? (type != "popup" && type != "document") : included.contains(type);
            if (wanted && !excluded.contains(type)) types.push_back(type);
        }
        // "script,~script" names and excludes the same type, so no load is left for the rule.
        if (types.empty()) return Skip::unsupportedOption;
        trigger["resource-type"] = types;
    }
    // The key takes a list even for one value, hence the array.
    if (loadType) trigger["load-type"] = Json::array({*loadType});
    if (!ifDomains.empty()) trigger["if-domain"] = ifDomains;
    if (!unlessDomains.empty()) trigger["unless-domain"] = unlessDomains;
    const Json action = {{"type", exception ? "ignore-previous-rules" : "block"}};
    return FilterListConverter::Rule{group, Json{{"trigger", trigger}, {"action", action}}};
}

// Only one of the domain lists may be filled, as a trigger takes just one; the callers pass {} for
// the other. The selectors ".ad" and ".top" are joined to ".ad, .top" under one action.
Json hidingRule(const std::vector<std::string>& selectors, const std::vector<std::string>& ifDomains,
                const std::vector<std::string>& unlessDomains) {
    std::string joined;
    for (const auto& selector : selectors) {
        if (!joined.empty()) joined += ", ";
        joined += selector;
    }
    Json trigger = {{"url-filter", ".*"}};
    if (!ifDomains.empty()) trigger["if-domain"] = ifDomains;
    if (!unlessDomains.empty()) trigger["unless-domain"] = unlessDomains;
    return Json{{"trigger", trigger}, {"action", {{"type", "css-display-none"}, {"selector", joined}}}};
}

// "*a.com" and "*b.com" give "*a.com,*b.com,". The order counts, so the same sites in another
// order make another key. Hiding domains were split at commas and hold none, so two different
// lists cannot share a key.
std::string domainsKey(const std::vector<std::string>& domains) {
    std::string key;
    for (const auto& domain : domains) key += domain + ",";
    return key;
}

} // namespace

// The switch has no default, so a compiler that warns about switches points out a reason added
// without a text. The last return serves only a value outside the enum.
std::string_view FilterListConverter::text(Skip reason) {
    switch (reason) {
    case Skip::regex: return "regular expression outside WebKit's subset";
    case Skip::csp: return "$csp";
    case Skip::redirect: return "$redirect";
    case Skip::scriptlet: return "scriptlet";
    case Skip::proceduralSelector: return "procedural selector";
    case Skip::unsupportedOption: return "unsupported option";
    case Skip::mixedDomains: return "included and excluded domains together";
    case Skip::wildcardDomain: return "domain with any suffix";
    case Skip::nonASCII: return "non-ASCII";
    case Skip::cosmeticException: return "element-hiding exception without a generic selector";
    case Skip::overRuleCap: return "over the rule cap";
    }
    return "unknown";
}

// Uses no member, so the outcome depends on the line alone. A line starting with "!" is a comment
// and one starting with "[" a list's header; both are ignored without being counted.
FilterListConverter::Line FilterListConverter::convert(std::string_view line) {
    line = trimmedFilter(line);
    if (line.empty() || line.starts_with('!') || line.starts_with('[')) return Ignored{};
    // Bytes that are not UTF-8 cannot be written as JSON text.
    if (!UTF8::isValid(line)) return Skip::nonASCII;
    // Asked first, because convertNetwork() would take "a.com##.ad" for an address pattern.
    if (auto marker = findCosmeticMarker(line)) return convertCosmetic(line, marker->first, marker->second);
    return convertNetwork(line);
}

void FilterListConverter::add(std::string_view listText) {
    // Each list gets its own row, even when it yields no block, because rules() draws from the
    // rows in turn. The reference holds through the loop, as nothing in it adds another row.
    auto& blocks = blocks_.emplace_back();
    for (const auto line : splitFilter(listText, '\n')) {
        auto converted = convert(line);
        if (auto* rule = std::get_if<Rule>(&converted)) {
            switch (rule->group) {
            case Group::block: blocks.push_back(std::move(rule->json)); break;
            case Group::exception: exceptions_.push_back(std::move(rule->json)); break;
            case Group::hidingException: hidingExceptions_.push_back(std::move(rule->json)); break;
            case Group::siteException: siteExceptions_.push_back(std::move(rule->json)); break;
            // convert() returns hiding filters as Hiding, not as a Rule, so this case only
            // completes the switch.
            case Group::hiding: break;
            }
        } else if (auto* hiding = std::get_if<Hiding>(&converted)) {
            // Kept unconverted, since an exception further on or in a later list may still change
            // the selector.
            hiding_.push_back(std::move(*hiding));
        } else if (auto* skip = std::get_if<Skip>(&converted)) {
            ++skipped_[*skip];
        }
    }
}

// Works in four steps: generic selectors are merged with their exceptions, hiding rules are built
// from them and from the site selectors, blocks are fitted into the room left under the cap, and
// the other groups follow in a fixed order.
Json FilterListConverter::rules() {
    // Generic selectors (no included domains), in first-seen order, each
    // with the domains its own line and the exceptions leave out.
    std::vector<std::string> genericOrder;
    std::map<std::string, std::set<std::string>> genericUnless;
    std::map<std::string, bool> genericRemoved;
    for (const auto& hiding : hiding_) {
        if (hiding.exception || !hiding.ifDomains.empty()) continue;
        // A selector met again keeps its first place and gains the new line's excluded domains.
        auto [entry, isNew] = genericUnless.try_emplace(hiding.selector);
        if (isNew) genericOrder.push_back(hiding.selector);
        entry->second.insert(hiding.unlessDomains.begin(), hiding.unlessDomains.end());
    }
    // A second pass, after all generic selectors are known, so an exception works wherever it
    // stands in the lists.
    for (const auto& hiding : hiding_) {
        if (!hiding.exception) continue;
        const auto found = genericUnless.find(hiding.selector);
        if (found == genericUnless.end()) {
            ++skipped_[Skip::cosmeticException];
        } else if (hiding.ifDomains.empty()) {
            // "#@#.ad" names no site, so the generic rule for ".ad" goes altogether.
            genericRemoved[hiding.selector] = true;
        } else {
            // "a.com#@#.ad" adds "*a.com" to the domains ".ad" leaves out, which needs no separate
            // exception rule.
            found->second.insert(hiding.ifDomains.begin(), hiding.ifDomains.end());
        }
    }

    std::vector<Json> hidingRules;
    // Generic selectors grouped by the domains they leave out.
    std::vector<std::string> unlessOrder;
    // Maps a key to its domains and selectors. A map sorts by key, so unlessOrder keeps the
    // first-seen order for the output.
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> byUnless;
    for (const auto& selector : genericOrder) {
        if (genericRemoved.contains(selector)) continue;
        const auto& unless = genericUnless[selector];
        const std::vector<std::string> unlessList(unless.begin(), unless.end());
        if (!isGroupable(selector)) {
            hidingRules.push_back(hidingRule({selector}, {}, unlessList));
            continue;
        }
        // The domains come from a sorted set, so equal sets give equal keys whatever order the
        // lines had.
        const auto key = domainsKey(unlessList);
        auto [entry, isNew] = byUnless.try_emplace(key);
        if (isNew) {
            unlessOrder.push_back(key);
            entry->second.first = unlessList;
        }
        entry->second.second.push_back(selector);
    }
    for (const auto& key : unlessOrder) {
        const auto& [unless, selectors] = byUnless[key];
        // Splits a long group into rules of at most selectorsPerRule selectors, the last one
        // taking the rest. The step must be above zero or the loop would not end.
        for (std::size_t start = 0; start < selectors.size(); start += selectorsPerRule) {
            const auto end = std::min(selectors.size(), start + selectorsPerRule);
            hidingRules.push_back(hidingRule({selectors.begin() + static_cast<std::ptrdiff_t>(start),
                                              selectors.begin() + static_cast<std::ptrdiff_t>(end)},
                                             {}, unless));
        }
    }
    // Selectors for some sites only: one rule per set of sites.
    std::vector<std::string> siteOrder;
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> bySites;
    std::set<std::pair<std::string, std::string>> seenSiteSelectors;
    for (const auto& hiding : hiding_) {
        if (hiding.exception || hiding.ifDomains.empty()) continue;
        const auto key = domainsKey(hiding.ifDomains);
        // The same selector for the same sites, often found in several lists, is taken once.
        if (!seenSiteSelectors.insert({key, hiding.selector}).second) continue;
        if (!isGroupable(hiding.selector)) {
            hidingRules.push_back(hidingRule({hiding.selector}, hiding.ifDomains, {}));
            continue;
        }
        auto [entry, isNew] = bySites.try_emplace(key);
        if (isNew) {
            siteOrder.push_back(key);
            entry->second.first = hiding.ifDomains;
        }
        entry->second.second.push_back(hiding.selector);
    }
    for (const auto& key : siteOrder) {
        const auto& [sites, selectors] = bySites[key];
        hidingRules.push_back(hidingRule(selectors, sites, {}));
    }

    const std::size_t fixed =
        exceptions_.size() + hidingRules.size() + hidingExceptions_.size() + siteExceptions_.size();
    // With a cap of 100 and 30 fixed rules, 70 blocks fit. The comparison keeps the unsigned
    // subtraction from wrapping to a huge number when the fixed rules alone pass the cap.
    const std::size_t budget = fixed < maxRules_ ? maxRules_ - fixed : 0;

    // Blocking rules from each list in turn, so no list crowds out another.
    Json out = Json::array();
    // Rules are compared by their JSON text. The library keeps object keys sorted, so equal rules
    // give the same text.
    std::unordered_set<std::string> seen;
    std::vector<std::size_t> next(blocks_.size(), 0);
    std::size_t taken = 0;
    std::size_t dropped = 0;
    // Ends after a pass in which no list had a rule left. With lists of 3 and 1 blocks and a
    // budget of 3, the first pass takes one from each, the second takes the first list's second
    // rule, and the third drops its last.
    for (bool any = true; any;) {
        any = false;
        for (std::size_t list = 0; list < blocks_.size(); ++list) {
            if (next[list] >= blocks_[list].size()) continue;
            any = true;
            const auto& rule = blocks_[list][next[list]++];
            // A duplicate uses up its list's turn but none of the budget, and is not counted as
            // dropped.
            if (!seen.insert(rule.dump()).second) continue;
            if (taken < budget) {
                out.push_back(rule);
                ++taken;
            } else {
                // The loop goes on past the budget so that the count covers every block left out.
                ++dropped;
            }
        }
    }
    if (dropped > 0) skipped_[Skip::overRuleCap] += dropped;

    // The order carries the meaning. Network exceptions stand after the blocks but before the
    // hiding rules, so they lift the former and not the latter; site exceptions come last, to lift
    // everything on their pages.
    for (auto* part : {&exceptions_, &hidingRules, &hidingExceptions_, &siteExceptions_}) {
        for (const auto& rule : *part) {
            if (seen.insert(rule.dump()).second) out.push_back(rule);
        }
    }
    return out;
}

} // namespace vellquin
