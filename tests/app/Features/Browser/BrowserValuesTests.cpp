// The browser's values that need no web view: page keys, the addresses a
// page resumes at and the titles of its tabs, accounts, looks, download
// status texts, dialogs answered once and the playing set.
#include "Features/Browser/BrowserAccount.hpp"
#include "Features/Browser/BrowserDialog.hpp"
#include "Features/Browser/BrowserDownload.hpp"
#include "Features/Browser/BrowserModule.hpp"
#include "Features/Browser/BrowserPage.hpp"
#include "Features/Browser/PlayingPages.hpp"
#include "Features/Browser/ScriptRelay.hpp"

#include "BrowserTesting.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace vellquin;

namespace {

// Dereferences the parse result without a check, so it is only for literals that are known to
// parse.
URL valuesURL(const char* text) { return *URL::parse(text); }

} // namespace

// Each row differs from the base in one respect, except the private one, which also drops the
// account as a private key does. Two shortcuts share a key only if the three fields agree.
TEST(BrowserPageKey, EqualOnlyWhenAddressAccountAndPrivacyAre) {
    ID<Session> mail = ID<Session>::make();
    ID<Session> work = ID<Session>::make();
    using Key = BrowserPage::Key;
    const Key base{valuesURL("https://mail.example/"), mail, false};
    struct Row {
        const char* name;
        Key other;
        bool equal;
    };
    // Addresses compare as written: a host in capitals names the same site but makes another key.
    const Row rows[] = {
        {"the same fields", {valuesURL("https://mail.example/"), mail, false}, true},
        {"another address", {valuesURL("https://mail.example/inbox"), mail, false}, false},
        {"the address written otherwise", {valuesURL("https://MAIL.example/"), mail, false}, false},
        {"another account", {valuesURL("https://mail.example/"), work, false}, false},
        {"the default account", {valuesURL("https://mail.example/"), std::nullopt, false}, false},
        {"private", {valuesURL("https://mail.example/"), std::nullopt, true}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(base == row.other, row.equal);
        // Equal keys must hash alike or lookups in a hashed container would miss them. Different
        // keys may collide, so nothing is asked of their hashes.
        if (row.equal) {
            EXPECT_EQ(std::hash<Key>{}(base), std::hash<Key>{}(row.other));
        }
    }
    // Neither account nor private, against private: the flag alone parts them.
    EXPECT_NE((Key{valuesURL("https://a.example/"), std::nullopt, false}),
              (Key{valuesURL("https://a.example/"), std::nullopt, true}));
}

// Keeps private pages of one address under one key, whichever account the target still names.
TEST(BrowserPageKey, APrivateTargetsKeyCarriesNoAccount) {
    ID<Session> mail = ID<Session>::make();
    URLTarget target;
    target.url = valuesURL("https://mail.example/");
    target.sessionID = mail;
    EXPECT_EQ(BrowserModule::key(target), (BrowserPage::Key{target.url, mail, false}));
    // The account stays set on the target while the flag is turned on, which shows that key()
    // drops it by itself.
    target.isPrivate = true;
    EXPECT_EQ(BrowserModule::key(target), (BrowserPage::Key{target.url, std::nullopt, true}));
}

// Only http and https addresses can be resumed, and the query survives while the fragment does
// not. Anything else, including no address at all, gives an absent result.
TEST(BrowserPage, ResumesAtWebAddressesWithoutTheirFragment) {
    struct Row {
        const char* name;
        std::optional<URL> address;
        std::optional<URL> expected;
    };
    // The scheme is matched without regard to case but returned as it was written, so HTTPS stays
    // in capitals. A lone # counts as a fragment and is removed too.
    const Row rows[] = {
        {"no address yet", std::nullopt, std::nullopt},
        {"a web address", valuesURL("https://a.example/x?q=1"), valuesURL("https://a.example/x?q=1")},
        {"its fragment goes", valuesURL("https://a.example/x?q=1#top"), valuesURL("https://a.example/x?q=1")},
        {"an empty fragment goes", valuesURL("http://a.example/#"), valuesURL("http://a.example/")},
        {"upper-case scheme", valuesURL("HTTPS://a.example/"), valuesURL("HTTPS://a.example/")},
        {"a file address", valuesURL("file:///tmp/a.html"), std::nullopt},
        {"a data address", valuesURL("data:text/html,hi"), std::nullopt},
        {"about:blank", valuesURL("about:blank"), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrowserPage::resumable(row.address), row.expected);
    }
}

// The order is title, host of the current address, host of the key, and last the whole address.
TEST(BrowserPage, TabTitleFallsBackToTheHostThenTheWholeAddress) {
    // The key's host differs from the hosts in the rows, so a title taken from the wrong source
    // shows up.
    const URL key = valuesURL("https://key.example/start");
    struct Row {
        const char* name;
        std::string title;
        std::optional<URL> url;
        std::string expected;
    };
    // The key steps in only when there is no address. A data address is present but has no host,
    // so its own text is used and not key.example.
    const Row rows[] = {
        {"the title", "Inbox", valuesURL("https://mail.example/"), "Inbox"},
        {"no title: the address's host", "", valuesURL("https://mail.example/a"), "mail.example"},
        {"no address yet: the key's host", "", std::nullopt, "key.example"},
        {"an encoded host stays encoded", "", valuesURL("https://b%C3%BCcher.example/"), "b%C3%BCcher.example"},
        {"no host: the whole address", "", valuesURL("data:text/html,hi"), "data:text/html,hi"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrowserPage::tabTitle(row.title, row.url, key), row.expected);
    }
}

// The account is looked up by its ID in the given sessions, and the result carries the whole
// session found, not just the ID.
TEST(BrowserAccount, OfATargetFollowsItsAccountAndPrivacy) {
    Session mail(ID<Session>::make(), "Mail");
    Session work(ID<Session>::make(), "Work");
    const std::vector<Session> sessions{mail, work};
    struct Row {
        const char* name;
        std::optional<ID<Session>> account;
        bool isPrivate;
        BrowserAccount expected;
    };
    // The third row uses a fresh ID that is in no session, and expects a default-constructed
    // account. The last names a listed account, yet privacy is decided first and the session is
    // left out.
    const Row rows[] = {
        {"no account", std::nullopt, false, {BrowserAccount::Kind::defaultAccount, std::nullopt}},
        {"a known account", work.id, false, {BrowserAccount::Kind::session, work}},
        {"an account no longer listed", ID<Session>::make(), false, {}},
        {"private wins over the account", mail.id, true, {BrowserAccount::Kind::privateBrowsing, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        URLTarget target;
        target.url = valuesURL("https://a.example/");
        target.sessionID = row.account;
        target.isPrivate = row.isPrivate;
        EXPECT_EQ(BrowserAccount::of(target, sessions), row.expected);
    }
}

// A page's own light or dark setting beats the app's. The rows for fixed settings pair them with
// the opposite app appearance, so a result taken from the app would fail.
TEST(BrowserPage, PlainAppearanceFollowsTheAppOnlyForSystem) {
    struct Row {
        PageAppearance page;
        PlainAppearance app;
        PlainAppearance expected;
    };
    // forcedDark is reduced to plain dark here, because the result knows only light and dark.
    const Row rows[] = {
        {PageAppearance::system, PlainAppearance::light, PlainAppearance::light},
        {PageAppearance::system, PlainAppearance::dark, PlainAppearance::dark},
        {PageAppearance::light, PlainAppearance::dark, PlainAppearance::light},
        {PageAppearance::dark, PlainAppearance::light, PlainAppearance::dark},
        {PageAppearance::forcedDark, PlainAppearance::light, PlainAppearance::dark},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.page)));
        EXPECT_EQ(plainAppearance(row.page, row.app), row.expected);
    }
}

// The fraction matters only while running with a known length. The ended states carry fractions
// too, to show that they are ignored.
TEST(BrowserDownload, StatusTextFollowsStateAndLength) {
    using D = BrowserDownload;
    struct Row {
        const char* name;
        D::State state;
        double fraction;
        bool hasLength;
        std::string expected;
    };
    // 0.125 is exact in binary, so 12.5 percent is a true tie: rounding to even would give 12, and
    // 13 is expected.
    const Row rows[] = {
        {"running with a length", D::Running{}, 0.42, true, "42%"},
        {"a half rounds away from zero", D::Running{}, 0.125, true, "13%"},
        {"nothing yet", D::Running{}, 0, true, "0%"},
        {"running without a length", D::Running{}, 0.42, false, "Downloading\u2026"},
        {"finished", D::Finished{}, 1, true, "Done"},
        {"stopped", D::Cancelled{}, 0.3, true, "Stopped"},
        {"failed: its own message", D::Failed{"The disk is full."}, 0.3, true, "The disk is full."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(D::statusText(row.state, row.fraction, row.hasLength), row.expected);
    }
}

// The first ending wins: a later failure, stop or repeat changes neither the state nor the number
// of signals.
TEST(BrowserDownload, EndsOnceAndAStoppedOneStaysStopped) {
    // The null stands where the engine's download would be, so the states can be driven by hand.
    BrowserDownload download(nullptr, "report.pdf");
    EXPECT_TRUE(download.isRunning());
    int changes = 0;
    download.stateChanged().connect([&] { ++changes; });
    download.cancel();
    // A stopped transfer can still report an error afterwards, and that must not replace "Stopped"
    // with a message.
    download.failed("The network went away.");
    download.cancel();
    EXPECT_EQ(download.state(), BrowserDownload::State(BrowserDownload::Cancelled{}));
    EXPECT_EQ(changes, 1);

    BrowserDownload saved(nullptr, "report");
    // The saved file may have another name than the one suggested, so the name is taken from the
    // address's last part with %20 decoded to a space.
    saved.finished(valuesURL("file:///home/me/Downloads/report%202.pdf"));
    EXPECT_EQ(saved.status(), "Done");
    EXPECT_EQ(saved.name(), "report 2.pdf");
    saved.cancel();
    EXPECT_EQ(saved.status(), "Done");
}

// Answering uses up the dialog: the callback runs for the first accept or cancel and not for later
// ones, whichever they are.
TEST(BrowserDialog, OnlyTheFirstAnswerArrives) {
    std::vector<std::string> answers;
    // Writes each answer as one line with a dash for an absent text, so accepting with "me" and
    // "secret" is recorded as "yes me secret" and a cancel as "no - -".
    auto record = [&](bool accepted, std::optional<std::string> text, std::optional<std::string> secondary) {
        answers.push_back(std::string(accepted ? "yes" : "no") + " " + text.value_or("-") + " " +
                          secondary.value_or("-"));
    };
    BrowserDialog signIn(BrowserDialog::Credentials{}, "Sign in to a.example", "Realm", record);
    // The sign-in is accepted first and the confirmation below is cancelled first, so both orders
    // are covered.
    signIn.accept("me", "secret");
    signIn.cancel();
    signIn.accept("again", std::nullopt);
    BrowserDialog confirm(BrowserDialog::Confirm{}, "Leave?", std::nullopt, record);
    EXPECT_TRUE(confirm.isPending());
    confirm.cancel();
    confirm.accept();
    EXPECT_FALSE(confirm.isPending());
    EXPECT_EQ(answers, (std::vector<std::string>{"yes me secret", "no - -"}));
    // Two dialogs never share an ID, even when both have been answered.
    EXPECT_NE(signIn.id(), confirm.id());
}

// The signal depends on the set and not on the call: going from empty to empty tells nothing,
// while filling it and emptying it tell once each.
TEST(PlayingPages, TellsOnlyOfRealChanges) {
    PlayingPages playing;
    int told = 0;
    playing.changed().connect([&] { ++told; });
    ID<Shortcut> radio = ID<Shortcut>::make();
    ID<Shortcut> video = ID<Shortcut>::make();
    playing.update({});
    EXPECT_EQ(told, 0);
    playing.update({radio, video});
    // The same two IDs in the other order are the same set, so the count stays at 1.
    playing.update({video, radio});
    EXPECT_EQ(told, 1);
    playing.update({});
    EXPECT_EQ(told, 2);
    EXPECT_TRUE(playing.ids().empty());
}

// Two relays on one content manager want the same handler name. The one that registered it owns
// it, and only that one may remove it, both by remove() and on destruction.
TEST(ScriptRelay, NeverTakesOverOrRemovesAnotherRelaysHandler) {
    vellquin::testing::startWebViews();
    WebKitUserContentManager* contents = webkit_user_content_manager_new();
    // Probes by trying to register. When that succeeds the handler was missing, and the probe
    // takes its own registration back so the manager is left as it was found.
    auto stillRegistered = [&] {
        // Registering again fails while the handler is there.
        if (!webkit_user_content_manager_register_script_message_handler(contents, "vellquin", "vellquin")) {
            return true;
        }
        webkit_user_content_manager_unregister_script_message_handler(contents, "vellquin", "vellquin");
        return false;
    };
    {
        ScriptRelay opener;
        opener.install(contents);
        {
            ScriptRelay child;
            // The opener already holds the name, so this install gets no handler, and the child
            // must remember that it owns none.
            child.install(contents);
            child.remove();
            EXPECT_TRUE(stillRegistered());
        }
        // The child has been destroyed here, which is a second chance to remove the opener's
        // handler by mistake.
        EXPECT_TRUE(stillRegistered());
    }
    // The opener's destructor has removed its handler, so the name is free again.
    EXPECT_FALSE(stillRegistered());
    // Released after both relays are gone, because the opener's destructor still works on the
    // manager.
    g_object_unref(contents);
}
