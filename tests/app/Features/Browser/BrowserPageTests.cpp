// Pages in real web views against loopback pages: the accounts' cookies,
// the page script's world, forced dark, when applying options reloads, and
// tearing a page down.
#include "Features/Browser/BrowserModule.hpp"
#include "Features/Browser/ContentBlocking.hpp"
#include "Features/Icons/RemoteIconStore.hpp"
#include "Support/Log.hpp"
#include "Support/SafariUserAgent.hpp"

#include "BrowserTesting.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "app/Features/Icons/SiteIconSamples.hpp"
#include "app/UI/ChooserDriving.hpp"
#include "kit/Storage/TemporaryFolder.hpp"
#include "support/ManualExecutor.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Says what it is told to about the rules, and records each call.
class PageTestBlocker : public ContentBlocking {
public:
    bool apply(WebKitWebView*, bool enabled) override {
        calls.push_back(enabled);
        return changes;
    }
    bool holdLoad(WebKitWebView*, const std::string&) override { return false; }
    bool holdsLoad(WebKitWebView*) const override { return false; }
    void dropHeldLoad(WebKitWebView*) override {}
    bool changes = false;
    std::vector<bool> calls;
};

class BrowserPageTest : public ::testing::Test {
public:
    void SetUp() override {
        startWebViews();
        browser = BrowserModule::make(executor, SupportDirectory(folder / "support", false), folder / "cache");
    }
    std::shared_ptr<BrowserPage> pageFor(const std::string& path, std::optional<ID<Session>> account = std::nullopt,
                                         bool isPrivate = false) {
        URLTarget target;
        target.url = *URL::parse(server.url(path));
        target.sessionID = account;
        target.isPrivate = isPrivate;
        return browser->makePage(ID<Shortcut>::make(), target, BrowsingDefaults::standard(), PlainAppearance::light);
    }
    // How many cookies the account's store holds for the address, as its
    // network process answers.
    std::size_t storedCookies(std::optional<ID<Session>> account, const std::string& address) {
        auto session = browser->sessions().store(account);
        std::optional<std::size_t> count;
        struct Asked {
            std::optional<std::size_t>* count;
        };
        webkit_cookie_manager_get_cookies(
            webkit_network_session_get_cookie_manager(session.get()), address.c_str(), nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Asked> asked(static_cast<Asked*>(data));
                GList* cookies = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
                *asked->count = g_list_length(cookies);
                g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
            },
            new Asked{&count});
        spinUntil([&] { return count.has_value(); });
        return count.value_or(0);
    }
    ResolvedBrowsing optionsOf(const BrowserPage& page) const { return *page.applied(); }
    std::size_t requestsFor(const std::string& path) const {
        return static_cast<std::size_t>(std::count(server.requests().begin(), server.requests().end(), path));
    }

    TemporaryFolder folder;
    ManualExecutor executor;
    LoopbackServer server;
    std::shared_ptr<BrowserModule> browser;
};

const char* cookieScript = "document.cookie";

} // namespace

TEST_F(BrowserPageTest, ACookieStaysInItsAccount) {
    server.answer("/page", htmlPage("<body>cookies</body>"));
    // Set by the site's answer, which the account's store (the network
    // process) takes before the page has loaded. A script's write goes
    // through the page's process and was seen now and then never to arrive.
    server.answer("/sign-in", htmlPage("<body>signed in</body>"));
    server.addHeader("/sign-in", "Set-Cookie", "kept=yes; Max-Age=3600; Path=/");
    ID<Session> a = ID<Session>::make();
    ID<Session> b = ID<Session>::make();
    {
        auto pageA = pageFor("/sign-in", a);
        ASSERT_TRUE(loadAndWait(*pageA));
        ASSERT_EQ(runInPage(pageA->webView().view(), cookieScript), "kept=yes");
        EXPECT_EQ(storedCookies(a, server.url("/page")), 1u);

        struct Row {
            const char* name;
            std::optional<ID<Session>> account;
            bool isPrivate;
        };
        const Row others[] = {
            {"another account", b, false},
            {"the default account", std::nullopt, false},
            {"a private page of the same account", a, true},
        };
        for (const Row& row : others) {
            SCOPED_TRACE(row.name);
            auto other = pageFor("/page", row.account, row.isPrivate);
            ASSERT_TRUE(loadAndWait(*other));
            EXPECT_EQ(runInPage(other->webView().view(), cookieScript), "");
            other->tearDown();
        }
        pageA->tearDown();
    }
    // A new session of the account, as after a restart, finds it on disk.
    // The old one ends first: a restart has only one store on the folder.
    browser.reset();
    browser = BrowserModule::make(executor, SupportDirectory(folder / "support", false), folder / "cache");
    auto again = pageFor("/page", a);
    ASSERT_TRUE(loadAndWait(*again));
    EXPECT_EQ(runInPage(again->webView().view(), cookieScript), "kept=yes");
    again->tearDown();

    // Counting and clearing go through the same store.
    auto count = [&](std::optional<ID<Session>> account) {
        std::optional<std::size_t> sites;
        browser->sessions().siteCount(account, [&](std::size_t n) { sites = n; });
        spinUntil([&] { return sites.has_value(); });
        return sites.value_or(999);
    };
    EXPECT_EQ(count(a), 1u);
    EXPECT_EQ(count(ID<Session>::make()), 0u);
    bool cleared = false;
    browser->sessions().clearData(a, [&] { cleared = true; });
    ASSERT_TRUE(spinUntil([&] { return cleared; }));
    // The cookie is what clearing must take. The site itself can come back
    // on its own: the network process writes the last page's cache entry
    // when it gets to it, which on a loaded machine was seen to land after
    // the clear.
    EXPECT_EQ(storedCookies(a, server.url("/page")), 0u);
}

TEST_F(BrowserPageTest, APageMadeWithoutTheModuleKeepsNothing) {
    ID<Session> mail = ID<Session>::make();
    URLTarget target;
    target.url = *URL::parse("https://mail.example/");
    target.sessionID = mail;
    target.lastVisitedURL = URL::parse("https://mail.example/inbox");
    auto page = BrowserModule::makeStandalonePage(executor, ID<Shortcut>::make(), target);
    EXPECT_EQ(page->key(), (BrowserPage::Key{target.url, mail, false}));
    EXPECT_TRUE(webkit_network_session_is_ephemeral(page->webView().session()));
    EXPECT_EQ(page->resumeURL(), std::nullopt);
    EXPECT_EQ(page->applied(), std::nullopt);
    page->tearDown();
}

TEST_F(BrowserPageTest, ForcedDarkInvertsOnlyLightPages) {
    server.answer("/white", htmlPage("<body style=\"background:#ffffff\">white</body>"));
    server.answer("/dark", htmlPage("<body style=\"background:#202020\">dark</body>"));
    server.answer("/plain", htmlPage("<body>plain</body>"));
    const std::string styleText =
        "(function () { var s = document.getElementById('vellquin-dark'); return s ? s.textContent : null })()";
    auto page = pageFor("/white");
    ResolvedBrowsing options = optionsOf(*page);
    options.pageAppearance = PageAppearance::forcedDark;
    page->apply(options, browser->safariVersion(), PlainAppearance::light, nullptr);

    ASSERT_TRUE(loadAndWait(*page));
    // The colour probe runs through the executor.
    ASSERT_TRUE(spinUntil([&] {
        executor.runPending();
        return page->themeColor().has_value();
    }));
    EXPECT_EQ(page->themeColor(), CSSColor(1, 1, 1, 1));
    EXPECT_TRUE(page->isInverted());
    EXPECT_EQ(runInPage(page->webView().view(), styleText),
              "html{filter:invert(1) hue-rotate(180deg);background:#111}"
              "img,video,iframe,canvas,svg,embed,object,picture,[style*=\"background-image\"]"
              "{filter:invert(1) hue-rotate(180deg)}");

    // The decision at the edge: a page counts as light from one half on.
    struct Row {
        double grey;
        bool inverted;
    };
    for (const Row& row : {Row{0.6, true}, Row{0.4, false}, Row{0.5, false}, Row{1.0, true}}) {
        SCOPED_TRACE(row.grey);
        page->setTheme(CSSColor(row.grey, row.grey, row.grey, 1));
        EXPECT_EQ(page->isInverted(), row.inverted);
    }

    // A dark page loses the style once its colour is known.
    ASSERT_TRUE(loadFinishes(*page, [&] { page->navigate(*URL::parse(server.url("/dark"))); }));
    ASSERT_TRUE(spinUntil([&] {
        executor.runPending();
        return page->themeColor() && page->themeColor()->isDark();
    }));
    EXPECT_FALSE(page->isInverted());
    EXPECT_TRUE(spinUntil([&] { return !runInPage(page->webView().view(), styleText).has_value(); }));

    // A page with no colour of its own has none (the dark page's does not
    // stay over it), and counts as light.
    ASSERT_TRUE(loadFinishes(*page, [&] { page->navigate(*URL::parse(server.url("/plain"))); }));
    ASSERT_TRUE(spinUntil([&] {
        executor.runPending();
        return !page->themeColor().has_value();
    }));
    EXPECT_TRUE(page->isInverted());

    // Another appearance removes it and never adds it again.
    page->setTheme(CSSColor(1, 1, 1, 1));
    EXPECT_TRUE(page->isInverted());
    options.pageAppearance = PageAppearance::dark;
    page->apply(options, browser->safariVersion(), PlainAppearance::light, nullptr);
    EXPECT_FALSE(page->isInverted());
    page->tearDown();
}

TEST_F(BrowserPageTest, OnlyThePageScriptPostsToTheHandler) {
    server.answer("/links", htmlPage("<body><a id=\"web\" href=\"/next\">next</a>"
                                     "<a id=\"mail\" href=\"mailto:me@a.example\">mail</a><p id=\"text\">x</p></body>"));
    auto page = pageFor("/links");
    ASSERT_TRUE(loadAndWait(*page));
    WebKitWebView* view = page->webView().view();
    auto fire = [&](const char* id, const char* event) {
        runInPage(view, std::string("document.getElementById('") + id + "').dispatchEvent(new MouseEvent('" + event +
                            "', {bubbles: true}))");
    };

    fire("web", "mouseover");
    ASSERT_TRUE(spinUntil([&] { return page->hoveredLink() == server.url("/next"); }));

    // The page's own world has no way to the handler.
    EXPECT_EQ(runInPage(view, "String(!!(window.webkit && window.webkit.messageHandlers && "
                              "window.webkit.messageHandlers.vellquin))"),
              "false");
    runInPage(view, "try { window.webkit.messageHandlers.vellquin.postMessage({kind: 'hover', href: "
                    "'https://elsewhere.example/'}) } catch (e) {}");
    EXPECT_EQ(runInPage(view, "String(window.__vellquinWatching)"), "undefined");

    // A mail link is no web link to preview, but is the menu's link.
    fire("mail", "mouseover");
    ASSERT_TRUE(spinUntil([&] { return !page->hoveredLink().has_value(); }));
    fire("mail", "contextmenu");
    ASSERT_TRUE(spinUntil([&] { return page->menuLink() == URL::parse("mailto:me@a.example"); }));
    fire("text", "contextmenu");
    EXPECT_TRUE(spinUntil([&] { return !page->menuLink().has_value(); }));
    EXPECT_FALSE(page->hoveredLink().has_value());
    page->tearDown();
}

TEST_F(BrowserPageTest, PagesSiteIconsAndPicturesSendTheOneLinuxAgent) {
    server.answer("/page", htmlPage("<head><link rel=\"icon\" href=\"/icon.png\"></head><body>agent</body>"));
    server.answer("/icon.png", {200, "image/png", pngBytes(4, 4)});
    server.answer("/picture.png", {200, "image/png", pngBytes(8, 8)});
    auto page = pageFor("/page");
    ASSERT_TRUE(loadAndWait(*page));
    EXPECT_EQ(runInPage(page->webView().view(), "navigator.userAgent"), SafariUserAgent::defaultAgent());
    page->tearDown();

    // The site's icon (the page, then its icon link) and a picture, as the
    // editor's Image tab asks for one.
    RemoteIconStore icons(SupportDirectory(folder / "icons", false), executor);
    const URL pageAddress = *URL::parse(server.url("/page"));
    const URL picture = *URL::parse(server.url("/picture.png"));
    EXPECT_FALSE(icons.favicon(pageAddress));
    EXPECT_FALSE(icons.image(picture));
    ASSERT_TRUE(spinUntil([&] { return icons.favicon(pageAddress) && icons.image(picture); }));

    EXPECT_EQ(requestsFor("/page"), 2u);
    EXPECT_GE(requestsFor("/icon.png"), 1u);
    EXPECT_EQ(requestsFor("/picture.png"), 1u);
    ASSERT_EQ(server.userAgents().size(), server.requests().size());
    const std::string agent = "Mozilla/5.0 (X11; Linux " + SafariUserAgent::machine() +
                              ") AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";
    for (std::size_t i = 0; i < server.requests().size(); ++i) {
        SCOPED_TRACE(server.requests()[i]);
        EXPECT_EQ(server.userAgents()[i], agent);
    }
}

TEST_F(BrowserPageTest, ApplyingReloadsOnlyForANewAgentOrNewRules) {
    server.answer("/page", htmlPage("<body>page</body>"));
    PageTestBlocker blocker;
    auto page = pageFor("/page");
    ResolvedBrowsing options = optionsOf(*page);
    ASSERT_TRUE(loadAndWait(*page));
    ASSERT_EQ(requestsFor("/page"), 1u);
    auto agent = [&] { return runInPage(page->webView().view(), "navigator.userAgent").value_or(""); };
    std::string ownAgent = agent();
    EXPECT_NE(ownAgent.find(browser->applicationName()), std::string::npos);

    // Equal options: nothing is applied, even with another version or blocker.
    PageTestBlocker other;
    blocker.calls.clear();
    page->apply(options, "18.0", PlainAppearance::dark, &other);
    EXPECT_TRUE(other.calls.empty());
    EXPECT_EQ(page->lastSafariVersion(), "18.0");
    EXPECT_EQ(page->lastBlocker(), &other);

    // Zoom and look never reload.
    options.pageZoom = 1.5;
    options.pageAppearance = PageAppearance::dark;
    page->apply(options, browser->safariVersion(), PlainAppearance::light, &blocker);
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(page->webView().view()), 1.5);
    EXPECT_EQ(page->schemeSheet(), PlainAppearance::dark);

    // A new agent reloads once, and the page sends it.
    options.userAgent = BrowserAgent::custom;
    options.customUserAgent = "Tester/1.0";
    ASSERT_TRUE(loadFinishes(*page, [&] {
        page->apply(options, browser->safariVersion(), PlainAppearance::light, &blocker);
    }));
    EXPECT_EQ(requestsFor("/page"), 2u);
    EXPECT_EQ(server.lastUserAgent(), "Tester/1.0");
    EXPECT_EQ(agent(), "Tester/1.0");

    // Ad blocking: a reload only when the blocker says the rules changed.
    options.blocksAds = !options.blocksAds;
    blocker.changes = false;
    page->apply(options, browser->safariVersion(), PlainAppearance::light, &blocker);
    options.blocksAds = !options.blocksAds;
    blocker.changes = true;
    ASSERT_TRUE(loadFinishes(*page, [&] {
        page->apply(options, browser->safariVersion(), PlainAppearance::light, &blocker);
    }));
    EXPECT_EQ(requestsFor("/page"), 3u);

    // Back to the engine's own agent, with the application name.
    options.userAgent = BrowserAgent::defaultSafari;
    options.customUserAgent = std::nullopt;
    ASSERT_TRUE(loadFinishes(*page, [&] {
        page->apply(options, browser->safariVersion(), PlainAppearance::light, &blocker);
    }));
    EXPECT_EQ(requestsFor("/page"), 4u);
    EXPECT_EQ(agent(), ownAgent);
    page->tearDown();

    // A page with no address loads nothing when its agent changes.
    auto fresh = pageFor("/page");
    ResolvedBrowsing freshOptions = optionsOf(*fresh);
    freshOptions.userAgent = BrowserAgent::firefox;
    fresh->apply(freshOptions, browser->safariVersion(), PlainAppearance::light, nullptr);
    EXPECT_FALSE(fresh->hasContent());
    EXPECT_FALSE(fresh->isLoading());
    fresh->tearDown();
    EXPECT_EQ(requestsFor("/page"), 4u);
}

TEST_F(BrowserPageTest, ALightOrDarkPageUnlikeTheAppCarriesItsScheme) {
    server.answer("/page", htmlPage("<body>scheme</body>"));
    auto page = pageFor("/page");
    ResolvedBrowsing options = optionsOf(*page);
    struct Row {
        PageAppearance page;
        PlainAppearance app;
        std::optional<PlainAppearance> sheet;
    };
    const Row rows[] = {
        {PageAppearance::light, PlainAppearance::dark, PlainAppearance::light},
        {PageAppearance::light, PlainAppearance::light, std::nullopt},
        {PageAppearance::dark, PlainAppearance::light, PlainAppearance::dark},
        {PageAppearance::dark, PlainAppearance::dark, std::nullopt},
        {PageAppearance::system, PlainAppearance::dark, std::nullopt},
        {PageAppearance::forcedDark, PlainAppearance::light, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.page)) + " in a " + (row.app == PlainAppearance::dark ? "dark" : "light") +
                     " app");
        options.pageAppearance = row.page;
        page->apply(options, browser->safariVersion(), row.app, nullptr);
        // Equal options are not applied again: the app's look comes alone.
        page->reapplyAppearance(row.app);
        EXPECT_EQ(page->schemeSheet(), row.sheet);
    }
    // The app's look changing alone goes through reapplyAppearance.
    options.pageAppearance = PageAppearance::light;
    page->apply(options, browser->safariVersion(), PlainAppearance::light, nullptr);
    EXPECT_EQ(page->schemeSheet(), std::nullopt);
    page->reapplyAppearance(PlainAppearance::dark);
    EXPECT_EQ(page->schemeSheet(), PlainAppearance::light);
    ASSERT_TRUE(loadAndWait(*page));
    EXPECT_EQ(runInPage(page->webView().view(), "getComputedStyle(document.documentElement).colorScheme"), "light");
    page->tearDown();
}

// A page's file input, answered in GTK's own chooser as a person would:
// every file chosen there reaches the page, held over the page's window.
TEST_F(BrowserPageTest, AnUploadGetsEveryFileChosenInTheChooser) {
    server.answer("/form", htmlPage("<input type=file multiple id=f>"));
    std::filesystem::create_directory(folder / "up");
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) writeText(folder / "up" / name, name);
    auto page = pageFor("/form");
    int begun = 0;
    int ended = 0;
    page->beginHold = [&] { ++begun; };
    page->endHold = [&] { ++ended; };
    Gtk::Window window;
    window.set_default_size(480, 320);
    window.set_child(page->webView().widget());
    window.present();
    ASSERT_TRUE(loadAndWait(*page));
    runInPage(page->webView().view(), "document.getElementById('f').click(); true");
    Gtk::FileChooserDialog* chooser = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (chooser = shownChooser()) != nullptr; }));
    EXPECT_EQ(chooser->get_title(), "Choose Files");
    EXPECT_EQ(chooser->get_transient_for(), &window);
    EXPECT_EQ(begun, 1);
    chooser->set_current_folder(Gio::File::create_for_path((folder / "up").string()));
    ASSERT_TRUE(selectInList(*chooser, {"a.txt", "c.txt"}));
    ASSERT_TRUE(press(*chooser, Gtk::ResponseType::ACCEPT));
    EXPECT_EQ(ended, 1);
    const std::string names = "Array.from(document.getElementById('f').files).map(f => f.name).join(',')";
    EXPECT_TRUE(spinUntil([&] { return runInPage(page->webView().view(), names) == "a.txt,c.txt"; }))
        << runInPage(page->webView().view(), names).value_or("(none)");
    page->tearDown();
    window.unset_child();
}

TEST_F(BrowserPageTest, TearingDownAnswersAPendingDialogOnce) {
    auto page = pageFor("/page");
    // Printing a page in no window does nothing: no dialog, no hold.
    int holds = 0;
    page->beginHold = [&] { ++holds; };
    page->printPage();
    EXPECT_EQ(holds, 0);
    EXPECT_FALSE(page->isPrinting());

    std::vector<bool> answers;
    page->ask(BrowserDialog::Confirm{}, "Leave?", std::nullopt,
              [&](bool accepted, auto, auto) { answers.push_back(accepted); });
    // A newer question cancels the older one.
    page->ask(BrowserDialog::Credentials{}, "Sign in to a.example", std::nullopt,
              [&](bool accepted, auto, auto) { answers.push_back(accepted); });
    EXPECT_EQ(answers, std::vector<bool>{false});
    std::shared_ptr<BrowserDialog> pending = page->dialog();
    ASSERT_TRUE(pending);
    int dialogWrites = 0;
    page->dialogChanged().connect([&] { ++dialogWrites; });

    page->tearDown();
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_EQ(page->dialog(), nullptr);
    EXPECT_GE(dialogWrites, 1);
    pending->accept("late", std::nullopt);
    page->tearDown();
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_TRUE(page->isTornDown());
}

TEST_F(BrowserPageTest, APageGoneBeforeItsScriptsAnswerIsNotTouched) {
    server.answer("/page", htmlPage("<body style=\"background:#fff\">page</body>"));
    auto page = pageFor("/page");
    ASSERT_TRUE(loadAndWait(*page));
    std::weak_ptr<BrowserPage> weak = page;
    page->scripts().probeBodyColor();
    page->pauseMedia();
    page->scripts().relay().scripts.reset();
    page.reset();
    EXPECT_TRUE(weak.expired());
    // The scripts' calls end with their view, on the main loop's next turns.
    spinPending();
    EXPECT_TRUE(untilIdle());
}

TEST_F(BrowserPageTest, APageNavigatesShownAndHidden) {
    server.answer("/one", htmlPage("<body style=\"background:#fff\"><h1>One</h1><p>A page in a window.</p></body>"));
    server.answer("/two", htmlPage("<body><h1>Two</h1></body>"));
    server.answer("/three", htmlPage("<body><h1>Three</h1></body>"));
    auto page = pageFor("/one");
    {
        Gtk::Window window;
        window.set_default_size(480, 320);
        window.set_child(page->webView().widget());
        window.present();
        ASSERT_TRUE(loadAndWait(*page));
        EXPECT_EQ(page->title(), "");
        EXPECT_EQ(page->tabTitle(), "127.0.0.1");
        // Set VELLQUIN_BROWSER_SHOT to a file to see the window drawn.
        if (const char* shot = std::getenv("VELLQUIN_BROWSER_SHOT")) {
            EXPECT_TRUE(nextFrame(GTK_WIDGET(window.gobj())));
            std::string command = std::string("import -window root ") + shot;
            EXPECT_EQ(std::system(command.c_str()), 0);
        }
        ASSERT_TRUE(loadFinishes(*page, [&] { page->navigate(*URL::parse(server.url("/two"))); }));
        EXPECT_TRUE(page->canGoBack());
        EXPECT_EQ(page->backList().size(), 1u);
        window.hide();
        // Hidden, it still goes on, and back.
        ASSERT_TRUE(loadFinishes(*page, [&] { page->navigate(*URL::parse(server.url("/three"))); }));
        ASSERT_TRUE(loadFinishes(*page, [&] { page->goBack(); }));
        EXPECT_EQ(page->url(), URL::parse(server.url("/two")));
        EXPECT_TRUE(page->canGoForward());
        page->tearDown();
        EXPECT_EQ(window.get_child(), nullptr);
    }
}

TEST_F(BrowserPageTest, AnEndedWebProcessShowsANoticeWhoseReloadLoadsThePageAgain) {
    server.answer("/page", htmlPage("<body>painted</body>"));
    std::mutex logMutex;
    std::vector<std::string> logged;
    Log::setSink([&](const Log::Line& line) {
        std::lock_guard lock(logMutex);
        logged.push_back(line.message);
    });
    struct SinkReset {
        ~SinkReset() { Log::setSink(nullptr); }
    } sinkReset;
    auto page = pageFor("/page");
    ASSERT_TRUE(loadAndWait(*page));
    WebKitWebView* view = page->webView().view();
    const std::string address = server.url("/page");

    ASSERT_TRUE(loadFinishes(*page, [&] { webkit_web_view_terminate_web_process(view); }));
    EXPECT_EQ(runInPage(view, "document.title"), "Page stopped");
    EXPECT_EQ(runInPage(view, "document.getElementById('reload').getAttribute('href')"), address);
    EXPECT_EQ(page->url(), URL::parse(address));
    {
        std::lock_guard lock(logMutex);
        EXPECT_NE(std::find(logged.begin(), logged.end(), "the web process of " + address + " was ended"),
                  logged.end());
    }

    // The notice's Reload, then the app's own reload, each in a live process.
    ASSERT_TRUE(loadFinishes(*page, [&] { runInPage(view, "document.getElementById('reload').click()"); }));
    EXPECT_EQ(runInPage(view, "document.body.textContent"), "painted");
    executor.advance(std::chrono::seconds(5));
    ASSERT_TRUE(loadFinishes(*page, [&] { webkit_web_view_terminate_web_process(view); }));
    ASSERT_TRUE(loadFinishes(*page, [&] { page->reload(); }));
    EXPECT_EQ(runInPage(view, "document.body.textContent"), "painted");
    EXPECT_EQ(requestsFor("/page"), 3u);
}
