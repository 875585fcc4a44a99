// Filter lists into WebKit's content-blocking JSON: line by line, then the
// order and the cap of a whole conversion.
#include "Blocking/FilterListConverter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vellquin;
using Json = nlohmann::json;
using Skip = FilterListConverter::Skip;
using Group = FilterListConverter::Group;

namespace {

// Turns each outcome of a converted line into one string, so that rules, skips and ignored lines
// can stand in the same table. A hiding line gives only the word, since its selector and domains
// are checked in a test of their own.
std::string ruleText(const FilterListConverter::Line& line) {
    if (const auto* rule = std::get_if<FilterListConverter::Rule>(&line)) return rule->json.dump();
    if (const auto* skip = std::get_if<Skip>(&line)) return "skip: " + std::string(FilterListConverter::text(*skip));
    if (std::holds_alternative<FilterListConverter::Ignored>(line)) return "ignored";
    return "hiding";
}

// The trigger is parsed and written out again by the same library as the converter's rule, which
// sorts the keys. Spacing and key order in the tables therefore do not matter, only the values.
std::string blockRule(const std::string& trigger) {
    return Json{{"action", {{"type", "block"}}}, {"trigger", Json::parse(trigger)}}.dump();
}

// The same trigger with the action that cancels the rules standing before it, which is why the
// place of an exception in the output matters.
std::string exceptionRule(const std::string& trigger) {
    return Json{{"action", {{"type", "ignore-previous-rules"}}}, {"trigger", Json::parse(trigger)}}.dump();
}

std::string skipped(Skip reason) { return "skip: " + std::string(FilterListConverter::text(reason)); }

const std::string host = R"(^[a-z-]+://([^/:]+\\.)?)";
// A separator at the end of a path also stands for the end of the address. After /adserver it
// accepts nothing more, or a separating character and whatever follows: /adserver and
// /adserver?x=1 fit, /adservers does not.
const std::string separatorAtEnd = R"(([^a-z0-9_.%-].*)?$)";

} // namespace

TEST(FilterListConverter, ConvertsNetworkFiltersIntoWebKitRules) {
    struct Row {
        const char* name;
        const char* line;
        std::string rule;
    };
    // Some rows do more than copy. Domains are lowered and get a leading * so that subdomains
    // count. Resource types come out in a fixed order, whatever order the filter names them in,
    // and ~script is spelled out as a list of other types. A $document exception moves its host
    // from the address to if-domain with the pattern .*, because it is about the page and not the
    // address being loaded. A filter with no pattern that would match every load is skipped, as is
    // a selector with a broken UTF-8 byte, which the JSON library would refuse to write.
    const Row rows[] = {
        {"host anchor with separator", "||ads.example.com^",
         blockRule(R"({"url-filter":")" + host + R"(ads\\.example\\.com[/:]"})")},
        {"host anchor with a path", "||example.com/banner/*.gif",
         blockRule(R"({"url-filter":")" + host + R"(example\\.com/banner/.*\\.gif"})")},
        {"plain substring, wildcards at the ends dropped", "*-ad-sidebar.*",
         blockRule(R"({"url-filter":"-ad-sidebar\\."})")},
        {"start and end anchors", "|https://ads.example.net/x.js|",
         blockRule(R"({"url-filter":"^https://ads\\.example\\.net/x\\.js$"})")},
        {"separator at the end of a path", "/adserver^",
         blockRule(R"({"url-filter":"/adserver)" + separatorAtEnd + R"("})")},
        {"separator inside a path", "/ads^banner",
         blockRule(R"({"url-filter":"/ads[^a-z0-9_.%-]banner"})")},
        {"regex metacharacters escaped", "/ad?id=(1)+",
         blockRule(R"({"url-filter":"/ad\\?id=\\(1\\)\\+"})")},
        {"third party", "||tracker.example^$third-party",
         blockRule(R"({"url-filter":")" + host + R"(tracker\\.example[/:]","load-type":["third-party"]})")},
        {"first party", "/pixel.gif$~third-party",
         blockRule(R"({"url-filter":"/pixel\\.gif","load-type":["first-party"]})")},
        {"included domains", "/ads.js$domain=a.com|b.org",
         blockRule(R"({"url-filter":"/ads\\.js","if-domain":["*a.com","*b.org"]})")},
        {"excluded domains", "/ads.js$domain=~a.com|~B.org",
         blockRule(R"({"url-filter":"/ads\\.js","unless-domain":["*a.com","*b.org"]})")},
        {"resource types", "/ad.$script,image,stylesheet,xmlhttprequest,subdocument",
         blockRule(R"({"url-filter":"/ad\\.","resource-type":["document","image","style-sheet","script","fetch"]})")},
        {"excluded resource type", "-banner-ads-$~script",
         blockRule(
             R"({"url-filter":"-banner-ads-","resource-type":["image","style-sheet","font","media","ping","fetch","websocket","other"]})")},
        {"popup", "||popads.example^$popup",
         blockRule(R"({"url-filter":")" + host + R"(popads\\.example[/:]","resource-type":["popup"]})")},
        {"match case", "/BannerAd.$match-case",
         blockRule(R"({"url-filter":"/BannerAd\\.","url-filter-is-case-sensitive":true})")},
        {"regex inside WebKit's subset", "/^https?://[a-z]+\\.ads\\.example/",
         blockRule(R"({"url-filter":"^https?://[a-z]+\\.ads\\.example"})")},
        {"exception", "@@||example.com/ads.js$script",
         exceptionRule(R"({"url-filter":")" + host + R"(example\\.com/ads\\.js","resource-type":["script"]})")},
        {"exception with a domain", "@@/ads.js$domain=news.example",
         exceptionRule(R"({"url-filter":"/ads\\.js","if-domain":["*news.example"]})")},
        {"whole-site exception", "@@||shop.example^$document",
         exceptionRule(R"({"url-filter":".*","if-domain":["*shop.example"]})")},
        {"element-hiding exception", "@@||video.example^$generichide",
         exceptionRule(R"({"url-filter":")" + host + R"(video\\.example[/:]","resource-type":["document"]})")},
        {"alternation", "/ads|banners/", skipped(Skip::regex)},
        {"counted repetition", "/ad[0-9]{3}/", skipped(Skip::regex)},
        {"class escape", "/ad\\d+/", skipped(Skip::regex)},
        {"look-ahead", "/ad(?!s)/", skipped(Skip::regex)},
        {"csp", "||example.com^$csp=script-src 'self'", skipped(Skip::csp)},
        {"redirect", "||ads.example/x.js$script,redirect=noopjs", skipped(Skip::redirect)},
        {"unknown option", "||example.com^$removeparam=utm_source", skipped(Skip::unsupportedOption)},
        {"domain with any suffix", "/ads.js$domain=google.*", skipped(Skip::wildcardDomain)},
        {"regex domain", "/ads.js$domain=/^ads\\./", skipped(Skip::unsupportedOption)},
        {"included and excluded domains", "/ads.js$domain=a.com|~b.a.com", skipped(Skip::mixedDomains)},
        {"non-ASCII pattern", "||пример.рф^", skipped(Skip::nonASCII)},
        {"non-ASCII domain", "/ads.js$domain=пример.рф", skipped(Skip::nonASCII)},
        {"a selector that is not UTF-8", "##.sponso\xCEred", skipped(Skip::nonASCII)},
        {"document exception without a host", "@@/path/$document", skipped(Skip::unsupportedOption)},
        {"a filter that would match every load", "$third-party", skipped(Skip::unsupportedOption)},
        {"comment", "! Title: EasyList", "ignored"},
        {"header", "[Adblock Plus 2.0]", "ignored"},
        {"blank", "  \r", "ignored"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ruleText(FilterListConverter::convert(row.line)), row.rule);
    }
}

// A hiding line is not turned into JSON at once but kept as selector, domains and a flag for
// exceptions, because the final rule depends on the other lines. Selectors that need a script or
// go beyond plain CSS are skipped with their reason.
TEST(FilterListConverter, ReadsElementHidingAndSkipsWhatOnlyScriptsCanDo) {
    struct Row {
        const char* name;
        const char* line;
        // When this is set the line must be skipped for that reason, and the fields below are not
        // looked at.
        std::optional<Skip> skip;
        std::vector<std::string> ifDomains = {};
        std::vector<std::string> unlessDomains = {};
        std::string selector = {};
        bool exception = false;
    };
    const Row rows[] = {
        {"generic", "##.ad-banner", std::nullopt, {}, {}, ".ad-banner"},
        {"on some sites", "a.com,B.org##div[id^=\"ad-\"]", std::nullopt, {"*a.com", "*b.org"}, {}, "div[id^=\"ad-\"]"},
        {"everywhere but some sites", "~a.com##.sponsor", std::nullopt, {}, {"*a.com"}, ".sponsor"},
        {"exception", "a.com#@#.ad-banner", std::nullopt, {"*a.com"}, {}, ".ad-banner", true},
        {"procedural marker", "a.com#?#div:-abp-has(.ad)", Skip::proceduralSelector},
        {"procedural pseudo-class", "a.com##div:has-text(Sponsored)", Skip::proceduralSelector},
        {"style injection", "a.com##.ad:style(display: none)", Skip::proceduralSelector},
        {"html filter", "a.com##^script:has-text(ads)", Skip::proceduralSelector},
        {"snippet", "a.com#$#abort-on-property-read adsbygoogle", Skip::scriptlet},
        {"scriptlet", "a.com##+js(set-constant, ads, false)", Skip::scriptlet},
        {"mixed domains", "a.com,~b.a.com##.ad", Skip::mixedDomains},
        {"site with any suffix", "shop.*##.ad", Skip::wildcardDomain},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto line = FilterListConverter::convert(row.line);
        if (row.skip) {
            EXPECT_EQ(ruleText(line), skipped(*row.skip));
            // A skipped line holds no hiding data, so the checks below do not apply to it.
            continue;
        }
        const auto* hiding = std::get_if<FilterListConverter::Hiding>(&line);
        ASSERT_NE(hiding, nullptr) << ruleText(line);
        EXPECT_EQ(hiding->selector, row.selector);
        EXPECT_EQ(hiding->ifDomains, row.ifDomains);
        EXPECT_EQ(hiding->unlessDomains, row.unlessDomains);
        EXPECT_EQ(hiding->exception, row.exception);
    }
}

// The filters are added in an order that is wrong for WebKit, exceptions first. The output must
// come in layers: blocking rules, their exceptions, hiding rules, the exceptions from hiding, and
// last the whole-site exceptions, which have to undo both blocking and hiding.
TEST(FilterListConverter, PutsEveryExceptionAfterWhatItUndoes) {
    FilterListConverter converter;
    converter.add("@@||shop.example^$document\n"
                  "@@||video.example^$elemhide\n"
                  "##.ad\n"
                  "@@/ads.js$domain=news.example\n"
                  "/ads.js\n");
    // A second list, added later: its blocking rule must still go before the exceptions of the
    // first list, so the layers span all lists.
    converter.add("||tracker.example^\n");
    const auto rules = converter.rules();
    std::vector<std::string> kinds;
    for (const auto& rule : rules) {
        const auto& trigger = rule["trigger"];
        // Each rule is labelled by its action and its first if-domain, or by its pattern if it has
        // no domain. The patterns have been parsed already, so the expected ones below carry
        // single backslashes.
        kinds.push_back(rule["action"]["type"].get<std::string>() + " " +
                        (trigger.contains("if-domain") ? trigger["if-domain"][0].get<std::string>()
                                                       : trigger["url-filter"].get<std::string>()));
    }
    const std::vector<std::string> expected = {
        "block /ads\\.js",
        "block " + std::string(R"(^[a-z-]+://([^/:]+\.)?tracker\.example[/:])"),
        "ignore-previous-rules *news.example",
        "css-display-none .*",
        "ignore-previous-rules " + std::string(R"(^[a-z-]+://([^/:]+\.)?video\.example[/:])"),
        "ignore-previous-rules *shop.example",
    };
    EXPECT_EQ(kinds, expected);
}

// Selectors with the same domains share one rule, so .one and the link selector are joined, while
// the one with :not keeps a rule to itself. An exception for everywhere removes .gone altogether,
// and one for b.com turns .two into a rule for every site but that one, which takes it out of the
// shared rule. The repeated .site is written once.
TEST(FilterListConverter, GroupsHidingRulesAndAppliesTheirExceptions) {
    FilterListConverter converter;
    converter.add("##.one\n"
                  "##.two\n"
                  "##a[href^=\"https://x\"]\n"
                  "##.three:not(.keep)\n"
                  "~c.com##.four\n"
                  "##.gone\n"
                  "#@#.gone\n"
                  "b.com#@#.two\n"
                  "a.com##.site\n"
                  "a.com##.site2\n"
                  "a.com##.site\n"
                  "z.com#@#.nowhere\n");
    const auto rules = converter.rules();
    std::vector<std::string> lines;
    for (const auto& rule : rules) {
        const auto& trigger = rule["trigger"];
        std::string line = rule["action"]["selector"].get<std::string>();
        if (trigger.contains("if-domain")) line += " if " + trigger["if-domain"].dump();
        if (trigger.contains("unless-domain")) line += " unless " + trigger["unless-domain"].dump();
        lines.push_back(line);
    }
    const std::vector<std::string> expected = {
        ".three:not(.keep)",
        ".one, a[href^=\"https://x\"]",
        ".two unless [\"*b.com\"]",
        ".four unless [\"*c.com\"]",
        ".site, .site2 if [\"*a.com\"]",
    };
    EXPECT_EQ(lines, expected);
    // The exception for .nowhere finds no hiding rule to act on, so it is counted as skipped
    // instead of being dropped silently.
    EXPECT_EQ(converter.skipped().at(Skip::cosmeticException), 1u);
}

// Seven rules meet a cap of four. The exception and the hiding rule are kept, which leaves room
// for two of the five blocking rules. These are taken from the lists in turn, /first/0 and then
// /second/0, so a long first list cannot crowd out the second. The three left over, /first/1 to
// /first/3, are counted.
TEST(FilterListConverter, CutsBlockingRulesAtTheCapTakingTheListsInTurn) {
    FilterListConverter converter(4);
    converter.add("/first/0\n/first/1\n/first/2\n/first/3\n");
    converter.add("/second/0\n@@/second/0$domain=kept.example\n##.kept\n");
    const auto rules = converter.rules();

    std::vector<std::string> kept;
    for (const auto& rule : rules) {
        // Hiding rules are named by their selector and the others by their pattern, which is why
        // /second/0 is expected twice: once blocked and once as its exception.
        kept.push_back(rule["action"].value("selector", rule["trigger"]["url-filter"].get<std::string>()));
    }
    const std::vector<std::string> expected = {"/first/0", "/second/0", "/second/0", ".kept"};
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(converter.skipped().at(Skip::overRuleCap), 3u);
}

// The same filter appears twice within one list and again in another, so repeats have to be found
// across lists as well as inside them.
TEST(FilterListConverter, WritesARepeatedRuleOnce) {
    FilterListConverter converter;
    converter.add("||ads.example^\n||ads.example^\n");
    converter.add("||ads.example^\n");
    EXPECT_EQ(converter.rules().size(), 1u);
}
