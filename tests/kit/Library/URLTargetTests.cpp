// Web targets: the address, the lenient and strict options, and the form
// they take inside the target object.
#include "Library/Target.hpp"

#include "kit/Library/CodingHelpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// The letters are upper case on purpose of the checks: the written sessionID is compared with this
// text as it stands, so reading and writing a UUID must give back the same case.
const char* const accountID = "123E4567-E89B-12D3-A456-426614174000";

// Reads a web target from the keys beside "kind": "url".
URLTarget readWeb(const std::string& keys) {
    // The keys are spliced in raw after a comma, so they must be at least one JSON member, with no
    // outer braces and no comma at either end. The target is returned by value, since it sits
    // inside the Target just read.
    return *read<Target>(R"({"kind": "url", )" + keys + "}").urlTarget();
}

// Takes the same splice as readWeb, for keys that must not read. Callers assert that there is an
// error before they look at its coding path.
std::optional<DecodingError> webFailure(const std::string& keys) {
    return readFailure<Target>(R"({"kind": "url", )" + keys + "}");
}

// The written object of a web target.
Json written(const URLTarget& target) {
    // Goes through text and back, so the checks see what a stored file would hold and not just the
    // value toJSON built.
    return JSONReader::parse(JSONWriter::pretty(toJSON(Target::url(target))));
}

} // namespace

TEST(URLTarget, AddressIsRequiredAndParsed) {
    expectCorrupted<Target>(R"({"kind": "url", "url": ""})", "url", "not a URL: ");
    expectCorrupted<Target>(R"({"kind": "url", "url": "http://[::1"})", "url", "not a URL: http://[::1");
    // Quoted whole: a NUL left in ended the refusal where it stood.
    expectCorrupted<Target>(R"({"kind": "url", "url": "https://a.example/\u0000x\u001f"})", "url",
                            "not a URL: https://a.example/\\u0000x\\u001f");
    // A missing address is another kind of failure than an unreadable one. The path is empty
    // because it names the object that lacks the key; the key itself comes from key().
    auto missing = expectReadFailure<Target>(R"({"kind": "url"})", DecodingError::Kind::keyNotFound, "");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->key(), "url");

    // A bare host name is a relative URL and stays one.
    URLTarget bare = readWeb(R"("url": "example.com")");
    EXPECT_EQ(bare.url.text(), "example.com");
    EXPECT_FALSE(bare.supportsPopover());
    EXPECT_EQ(written(bare)["url"], "example.com");
}

TEST(URLTarget, SupportsPopoverOnlyForHTTP) {
    struct Row {
        const char* url;
        bool supports;
    };
    const Row rows[] = {
        {"https://example.com", true},  {"HTTPS://example.com", true}, {"HTTP://example.com", true},
        {"http://example.com", true},   {"mailto:a@example.com", false}, {"file:///home/a", false},
        {"slack://open", false},        {"example.com", false},          {"httpx://example.com", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(URLTarget::supportsPopover(address(row.url)), row.supports);
    }
}

TEST(URLTarget, ChoicesReadLenientlyByTextButStrictlyByType) {
    // Text that names no known choice reads as no choice, so one strange value does not cost the
    // whole target. "tab" for openMode gives nullopt here; the number 1 for the same key fails the
    // read, as WrongTypesFailTheRead checks.
    URLTarget unknown = readWeb(
        R"("url": "https://a.example", "openMode": "tab", "userAgent": "netscape", "pageAppearance": "sepia", "newWindowLinks": "popup")");
    EXPECT_EQ(unknown.openMode, std::nullopt);
    EXPECT_EQ(unknown.userAgent, std::nullopt);
    EXPECT_EQ(unknown.pageAppearance, std::nullopt);
    EXPECT_EQ(unknown.newWindowLinks, std::nullopt);

    // The same four keys with known texts. Without this half, a reader that dropped these keys
    // altogether would pass.
    URLTarget known = readWeb(
        R"("url": "https://a.example", "openMode": "window", "userAgent": "firefox", "pageAppearance": "dark", "newWindowLinks": "browser")");
    EXPECT_EQ(known.openMode, OpenMode::window);
    EXPECT_EQ(known.userAgent, BrowserAgent::firefox);
    EXPECT_EQ(known.pageAppearance, PageAppearance::dark);
    EXPECT_EQ(known.newWindowLinks, NewWindowLinks::browser);

    // Case counts.
    EXPECT_EQ(readWeb(R"("url": "https://a.example", "openMode": "Window")").openMode, std::nullopt);
}

TEST(URLTarget, WrongTypesFailTheRead) {
    struct Row {
        const char* name;
        const char* keys;
        const char* path;
    };
    // Keys that are lenient about text are still strict about type. The path stops at the option:
    // a popoverSize without its height is reported at popoverSize, the object that lacks it. A
    // sessionID that is text but no UUID fails as well, unlike a lastVisitedURL that cannot be
    // parsed.
    const Row rows[] = {
        {"url a number", R"("url": 5)", "url"},
        {"template a number", R"("url": "https://a", "template": 1)", "template"},
        {"openMode a number", R"("url": "https://a", "openMode": 1)", "openMode"},
        {"openMode an object", R"("url": "https://a", "openMode": {})", "openMode"},
        {"sessionID not a UUID", R"("url": "https://a", "sessionID": "abc")", "sessionID"},
        {"browserBundleID an array", R"("url": "https://a", "browserBundleID": [])", "browserBundleID"},
        {"userAgent a bool", R"("url": "https://a", "userAgent": true)", "userAgent"},
        {"customUserAgent a number", R"("url": "https://a", "customUserAgent": 2)", "customUserAgent"},
        {"blocksAds a string", R"("url": "https://a", "blocksAds": "true")", "blocksAds"},
        {"popoverSize without height", R"("url": "https://a", "popoverSize": {"width": 300})", "popoverSize"},
        {"windowSize a string", R"("url": "https://a", "windowSize": "big")", "windowSize"},
        {"lastVisitedURL a number", R"("url": "https://a", "lastVisitedURL": 3)", "lastVisitedURL"},
        {"isPrivate a number", R"("url": "https://a", "isPrivate": 1)", "isPrivate"},
        {"keepsPlaying a string", R"("url": "https://a", "keepsPlaying": "yes")", "keepsPlaying"},
        {"pageZoom a string", R"("url": "https://a", "pageZoom": "1.5")", "pageZoom"},
        // Read in order: the first failure decides.
        {"first of two failures", R"("url": "https://a", "pageZoom": "x", "openMode": 1)", "openMode"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto error = webFailure(row.keys);
        // Ends the test at the first row that reads without an error, so the rows after it go
        // unchecked until that one is mended.
        ASSERT_TRUE(error);
        // In the last row pageZoom stands first in the text, yet openMode is the path expected:
        // the order that counts is the reader's, so moving its reads about can change which error
        // comes out.
        EXPECT_EQ(codingPathText(error->codingPath()), row.path);
    }
}

TEST(URLTarget, ZoomIsClampedOnReadingNotOnWriting) {
    struct Row {
        const char* zoom;
        double expected;
    };
    // The range is 0.5 to 3: 5 comes down to 3, while 0.1 and -2 come up to 0.5. 1.7 lies inside
    // and is kept.
    for (const Row& row : {Row{"5", 3.0}, Row{"0.1", 0.5}, Row{"1.7", 1.7}, Row{"-2", 0.5}}) {
        SCOPED_TRACE(row.zoom);
        EXPECT_EQ(readWeb(std::string(R"("url": "https://a", "pageZoom": )") + row.zoom).pageZoom, row.expected);
    }
    // Setting the field directly goes past the clamp that reading and make apply, and the writer
    // puts down the 5 it finds. Reading that text again would give 3.
    URLTarget direct{.url = address("https://a")};
    direct.pageZoom = 5;
    EXPECT_EQ(written(direct)["pageZoom"], 5.0);
    EXPECT_EQ(URLTarget::make({.url = address("https://a"), .pageZoom = 5}).pageZoom, 3.0);
    // No zoom stays no zoom; the clamp must not turn it into a number.
    EXPECT_EQ(URLTarget::make({.url = address("https://a")}).pageZoom, std::nullopt);
}

TEST(URLTarget, NonFiniteValuesAreWrittenAsJSONCanHoldThem) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        double zoom;
        double writtenZoom;
    };
    // JSON has no form for NaN or infinity, so the writer must replace or omit them. A zoom goes
    // to a limit, NaN to the lower one: NaN and minus infinity give 0.5, infinity gives 3.
    for (const Row& row : {Row{"NaN", std::nan(""), 0.5}, Row{"infinity", inf, 3.0}, Row{"minus infinity", -inf, 0.5}}) {
        SCOPED_TRACE(row.name);
        URLTarget t{.url = address("https://a")};
        t.pageZoom = row.zoom;
        // The bad number is the width here and the height below. Either one drops the whole size,
        // as a size written with one side would fail the next read.
        t.popoverSize = ContentSize(row.zoom, 400);
        t.windowSize = ContentSize(800, row.zoom);
        Json out;
        // The assertion wraps its statement in a block of its own, so out has to be declared
        // before it to be used in the checks below.
        ASSERT_NO_THROW(out = written(t));
        EXPECT_EQ(out["pageZoom"], row.writtenZoom);
        EXPECT_FALSE(out.contains("popoverSize"));
        EXPECT_FALSE(out.contains("windowSize"));
    }
    // Finite values are written as held, however large.
    URLTarget huge{.url = address("https://a")};
    huge.popoverSize = ContentSize(1e300, -1e300);
    huge.pageZoom = 1e300;
    Json out = written(huge);
    EXPECT_EQ(out["popoverSize"]["width"], 1e300);
    EXPECT_EQ(out["popoverSize"]["height"], -1e300);
    // Only a zoom that is not finite is brought to a limit on writing: infinity becomes 3, but
    // 1e300 stays 1e300.
    EXPECT_EQ(out["pageZoom"], 1e300);
}

TEST(URLTarget, CustomAgentTextIsTrimmed) {
    // Blanks and line breaks are cut from both ends, and text that is nothing else counts as
    // absent. Blanks inside stay, as in "Agent/1.0 (X11)" below.
    EXPECT_EQ(readWeb(R"("url": "https://a", "customUserAgent": "  \n ")").customUserAgent, std::nullopt);
    EXPECT_EQ(readWeb(R"("url": "https://a", "customUserAgent": "  Agent/1.0 (X11)\t")").customUserAgent,
              "Agent/1.0 (X11)");
    // make follows the same rule as the reader, so targets built in code and targets from a file
    // agree.
    EXPECT_EQ(URLTarget::make({.url = address("https://a"), .customUserAgent = " \n"}).customUserAgent, std::nullopt);
    EXPECT_EQ(URLTarget::make({.url = address("https://a"), .customUserAgent = " Agent "}).customUserAgent, "Agent");
}

TEST(URLTarget, SwitchesAndBlocksAds) {
    URLTarget read = readWeb(R"("url": "https://a", "blocksAds": false, "isPrivate": false, "staysOnTop": true)");
    EXPECT_EQ(read.blocksAds, false);
    EXPECT_FALSE(read.isPrivate);
    EXPECT_TRUE(read.staysOnTop);
    Json out = written(read);
    // blocksAds has three states, on, off and not chosen, so an explicit false must be written or
    // it would come back as not chosen.
    EXPECT_EQ(out["blocksAds"], false);
    EXPECT_EQ(out["staysOnTop"], true);
    // The plain switches are written only when on. isPrivate was false in the text read above and
    // still leaves no key, because an absent one reads as off.
    EXPECT_FALSE(out.contains("isPrivate"));
    EXPECT_FALSE(out.contains("reloadsOnOpen"));
    EXPECT_FALSE(out.contains("keepsPlaying"));
}

TEST(URLTarget, PrivatePagesKeepNoLastAddress) {
    URLTarget page = URLTarget::make({.url = address("https://a.example"),
                                      .sessionID = ID<Session>(*UUID::parse(accountID)),
                                      .lastVisitedURL = address("https://a.example/inbox"),
                                      .isPrivate = true});
    // The session is held but not in effect while the page is private. It is still written below,
    // so effectiveSessionID() and sessionID must not be taken for one another.
    EXPECT_EQ(page.effectiveSessionID(), std::nullopt);
    Json out = written(page);
    EXPECT_FALSE(out.contains("lastVisitedURL"));
    EXPECT_EQ(out["sessionID"], accountID);
    URLTarget back = *roundTrip(Target::url(page)).urlTarget();
    EXPECT_EQ(back.lastVisitedURL, std::nullopt);
    EXPECT_EQ(back.sessionID, page.sessionID);

    // Read as it stands: a private page with a last address keeps it.
    URLTarget stored =
        readWeb(R"("url": "https://a", "isPrivate": true, "lastVisitedURL": "https://a/b", "sessionID": ")" +
                std::string(accountID) + "\"");
    // Reading does not drop the address the way the page built with make above lost its own, so
    // code that gets a target from a file can meet both values together.
    EXPECT_EQ(stored.lastVisitedURL, address("https://a/b"));
    EXPECT_EQ(stored.sessionID, ID<Session>(*UUID::parse(accountID)));
    // Turning the switch off is enough to bring the session back, because being private never
    // erased it.
    page.isPrivate = false;
    EXPECT_EQ(page.effectiveSessionID(), page.sessionID);
}

TEST(URLTarget, UnparsableLastAddressReadsAsAbsent) {
    for (const char* text : {"", "http://[::1", "%zz"}) {
        SCOPED_TRACE(text);
        Json keys{{"kind", "url"}, {"url", "https://a"}, {"lastVisitedURL", text}, {"staysOnTop", true}};
        URLTarget t = *read<Target>(JSONWriter::line(keys)).urlTarget();
        EXPECT_EQ(t.lastVisitedURL, std::nullopt);
        EXPECT_TRUE(t.staysOnTop);
    }
}

TEST(URLTarget, EveryFieldRoundTrips) {
    // Each option set here has a value that differs from leaving it out, so a key lost on the way
    // shows up as an inequality. isPrivate is left unset; with it on, the last address would not
    // survive. Designated initializers must follow the order in which the fields are declared, so
    // a new field has to go in at its own place.
    URLTarget full = URLTarget::make({
        .url = address("https://mail.example/u/0"),
        .templateAddress = "https://mail.example/u/{account}",
        .openMode = OpenMode::popover,
        .sessionID = ID<Session>(*UUID::parse(accountID)),
        .browserBundleID = "org.mozilla.firefox",
        .userAgent = BrowserAgent::custom,
        .customUserAgent = "Agent/2",
        .pageAppearance = PageAppearance::forcedDark,
        .blocksAds = true,
        .popoverSize = ContentSize(390, 760),
        .windowSize = ContentSize(1200.5, 800),
        .lastVisitedURL = address("https://mail.example/u/0#inbox"),
        .staysOnTop = true,
        .reloadsOnOpen = true,
        .keepsPlaying = true,
        .newWindowLinks = NewWindowLinks::thisPage,
        .pageZoom = 1.25,
    });
    Target target = Target::url(full);
    EXPECT_EQ(roundTrip(target), target);
    // Pins the exact text: keys sorted at each level, so height comes before width, whole numbers
    // without a decimal point, slashes not escaped, and templateAddress stored under "template".
    EXPECT_EQ(line(target),
              R"({"blocksAds":true,"browserBundleID":"org.mozilla.firefox","customUserAgent":"Agent/2",)"
              R"("keepsPlaying":true,"kind":"url","lastVisitedURL":"https://mail.example/u/0#inbox",)"
              R"("newWindowLinks":"thisPage","openMode":"popover","pageAppearance":"forcedDark","pageZoom":1.25,)"
              R"("popoverSize":{"height":760,"width":390},"reloadsOnOpen":true,"sessionID":")" +
                  std::string(accountID) +
                  R"(","staysOnTop":true,"template":"https://mail.example/u/{account}",)"
                  R"("url":"https://mail.example/u/0","userAgent":"custom","windowSize":{"height":800,"width":1200.5}})");
    // Equal targets must hash alike, and the one read back was built by another path than full.
    EXPECT_EQ(std::hash<URLTarget>{}(full), std::hash<URLTarget>{}(*roundTrip(target).urlTarget()));
    URLTarget other = full;
    // A single switch must be enough to make two targets differ.
    other.keepsPlaying = false;
    EXPECT_NE(other, full);
}
