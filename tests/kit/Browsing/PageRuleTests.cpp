// Where new pages go, how stored camera and microphone answers settle a
// request, and how authentication challenges are answered.
#include "Browsing/MediaPermission.hpp"
#include "Browsing/NewPageRule.hpp"
#include "Browsing/WebChallenge.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

namespace {

using Outcome = NewPageOutcome;

// Rows name just the flags they set, in declaration order as designated initializers require, and
// the rest stay false. request() hands all seven to NewPageRequest by position. Since every one is
// a bool, a swapped pair would still compile and quietly test the wrong case, so keep both orders
// in step.
struct Flags {
    bool link = false, newWindow = false, command = false, middle = false, size = false, blank = false, form = false;
    NewPageRequest request() const { return NewPageRequest{link, newWindow, command, middle, size, blank, form}; }
};

} // namespace

// The rows fix which input wins. A command or middle click on a link goes to the browser whatever
// the option says. A link that asks for no new window stays on this page, even with the option set
// to browser. The option decides for new-window links, and for scripts that ask for a new window
// without a popup flag.
TEST(NewPageRule, DecidesByClickModifiersPopupsAndOption) {
    struct Row {
        const char* name;
        Flags flags;
        NewWindowLinks links;
        Outcome expected;
    };
    // The second row shows the precedence: the link wants a new window and the option says this
    // page, yet the middle click sends it to the browser. For scripts the modifiers count for
    // nothing: command, middle and size together still give this page when newWindow is false.
    const Row rows[] = {
        {"command-click on a plain link", {.link = true, .command = true}, NewWindowLinks::thisPage, Outcome::browser},
        {"middle click on a new-window link, option this page",
         {.link = true, .newWindow = true, .middle = true},
         NewWindowLinks::thisPage,
         Outcome::browser},
        {"plain link", {.link = true}, NewWindowLinks::browser, Outcome::thisPage},
        {"plain link with popup flags", {.link = true, .size = true, .blank = true}, NewWindowLinks::newWindow,
         Outcome::thisPage},
        {"new-window link follows this page", {.link = true, .newWindow = true}, NewWindowLinks::thisPage,
         Outcome::thisPage},
        {"new-window link follows new window", {.link = true, .newWindow = true}, NewWindowLinks::newWindow,
         Outcome::newWindow},
        {"new-window link follows browser", {.link = true, .newWindow = true}, NewWindowLinks::browser,
         Outcome::browser},
        {"script asks for a size", {.newWindow = true, .size = true}, NewWindowLinks::browser, Outcome::newWindow},
        {"script opens a blank page", {.newWindow = true, .blank = true}, NewWindowLinks::browser, Outcome::newWindow},
        {"form to a new window", {.newWindow = true, .form = true}, NewWindowLinks::thisPage, Outcome::newWindow},
        {"script without popup flags follows the option", {.newWindow = true}, NewWindowLinks::browser,
         Outcome::browser},
        {"script without popup flags, option this page", {.newWindow = true}, NewWindowLinks::thisPage,
         Outcome::thisPage},
        {"script in the same frame with command held", {.command = true, .middle = true, .size = true},
         NewWindowLinks::browser, Outcome::thisPage},
        {"script to a new window with command held", {.newWindow = true, .command = true}, NewWindowLinks::newWindow,
         Outcome::newWindow},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NewPageRule::decide(row.flags.request(), row.links), row.expected);
    }
}

// A popup needs link to be false and at least one of size, blank or form to be true. newWindow on
// its own is not enough, and a link with a size is still a link.
TEST(NewPageRequest, PopupNeedsAScriptAndAPopupFlag) {
    EXPECT_TRUE((Flags{.size = true}).request().isPopup());
    EXPECT_TRUE((Flags{.blank = true}).request().isPopup());
    EXPECT_TRUE((Flags{.form = true}).request().isPopup());
    EXPECT_FALSE((Flags{.newWindow = true}).request().isPopup());
    EXPECT_FALSE((Flags{.link = true, .size = true}).request().isPopup());
    // Form and blank both make a popup, so isPopup cannot tell these two requests apart; equality
    // and the hash must. The hash check relies on these two values not colliding, which a change
    // of hash function could upset without equality being wrong.
    EXPECT_NE((Flags{.form = true}).request(), (Flags{.blank = true}).request());
    EXPECT_NE(std::hash<NewPageRequest>{}((Flags{.form = true}).request()),
              std::hash<NewPageRequest>{}((Flags{.blank = true}).request()));
}

TEST(MediaPermission, WordsAndParts) {
    using P = MediaPermission;
    struct Row {
        P permission;
        const char* what;
        std::set<P> parts;
    };
    const Row rows[] = {
        {P::camera, "your camera", {P::camera}},
        {P::microphone, "your microphone", {P::microphone}},
        {P::cameraAndMicrophone, "your camera and microphone", {P::camera, P::microphone}},
    };
    // This has to stop the test, because the loop below indexes allMediaPermissions by row number.
    // It also fails when a permission is added to the list without a row here, and the loop then
    // holds the list to the order of the rows.
    ASSERT_EQ(allMediaPermissions.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].what);
        EXPECT_EQ(allMediaPermissions[i], rows[i].permission);
        EXPECT_EQ(what(rows[i].permission), rows[i].what);
        EXPECT_EQ(parts(rows[i].permission), rows[i].parts);
    }
}

// The result has three states: true for granted, false for refused, and no value when the stored
// answers do not settle the request. A request for both devices stays open until both have an
// answer, so a lone camera "no" gives no value instead of false. A request for one device looks at
// that device's answer alone: camera no with microphone yes is false.
TEST(MediaPermission, SettledByStoredAnswers) {
    using P = MediaPermission;
    struct Row {
        const char* name;
        P permission;
        std::map<P, bool> answers;
        std::optional<bool> expected;
    };
    const Row rows[] = {
        {"both, only camera answered", P::cameraAndMicrophone, {{P::camera, true}}, std::nullopt},
        {"both, both yes", P::cameraAndMicrophone, {{P::camera, true}, {P::microphone, true}}, true},
        {"both, microphone no", P::cameraAndMicrophone, {{P::camera, true}, {P::microphone, false}}, false},
        {"both, only camera no", P::cameraAndMicrophone, {{P::camera, false}}, std::nullopt},
        {"camera no, microphone yes", P::camera, {{P::camera, false}, {P::microphone, true}}, false},
        {"camera yes", P::camera, {{P::camera, true}}, true},
        {"microphone, nothing stored", P::microphone, {}, std::nullopt},
        {"microphone, only camera stored", P::microphone, {{P::camera, true}}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both sides are optionals, so a stored refusal and a missing answer compare as different
        // results.
        EXPECT_EQ(settled(row.permission, row.answers), row.expected);
    }
}

TEST(WebChallenge, SchemesMapToAnswers) {
    using S = AuthenticationScheme;
    struct Row {
        const char* name;
        S scheme;
        WebChallenge expected;
    };
    // Five schemes are answered with a password and one with a server trust check; the remaining
    // rows are left to the system. The last two rows cast bare numbers to the enum, so the mapping
    // needs a fallback result and cannot rely on named cases alone.
    const Row rows[] = {
        {"default", S::defaultScheme, WebChallenge::password},
        {"basic", S::httpBasic, WebChallenge::password},
        {"digest", S::httpDigest, WebChallenge::password},
        {"form", S::htmlForm, WebChallenge::password},
        {"ntlm", S::ntlm, WebChallenge::password},
        {"server trust", S::serverTrustEvaluationRequested, WebChallenge::serverTrust},
        {"client certificate", S::clientCertificateRequested, WebChallenge::system},
        {"certificate pin", S::clientCertificatePinRequested, WebChallenge::system},
        {"negotiate", S::negotiate, WebChallenge::system},
        {"unknown", S::unknown, WebChallenge::system},
        {"a scheme this build does not know", static_cast<S>(42), WebChallenge::system},
        {"zero", static_cast<S>(0), WebChallenge::system},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(webChallenge(row.scheme), row.expected);
    }
    EXPECT_EQ(webChallengePasswordAttempts, 3);
}
