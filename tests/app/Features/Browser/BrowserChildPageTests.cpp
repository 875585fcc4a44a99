// Child pages and navigation answers in real web views against loopback
// pages: where clicks, targets, scripts and forms go, hand-offs to other
// apps through a recording workspace, downloads, popups closing, the chain,
// the context menu's rows and finding text.
#include "Features/Browser/BrowserModule.hpp"

#include "BrowserTesting.hpp"
#include "app/Features/Opening/OpeningFakes.hpp"
#include "kit/Storage/TemporaryFolder.hpp"
#include "support/ManualExecutor.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// The info lines of the browser log while it lives; the sink runs on the
// logging thread.
class BrowserLogLines {
public:
    // The sink holds a bare pointer to this object, so the object cannot be copied and its
    // destructor takes the sink out again.
    BrowserLogLines() {
        Log::setSink([this](const Log::Line& line) {
            std::lock_guard lock(mutex_);
            if (line.category == "browser") lines_.push_back(line.message);
        });
    }
    ~BrowserLogLines() { Log::setSink(nullptr); }
    BrowserLogLines(const BrowserLogLines&) = delete;
    BrowserLogLines& operator=(const BrowserLogLines&) = delete;
    // Returns a copy made under the lock, so a test can walk the lines while the logging thread
    // adds more.
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Looks for a whole line, not a part of one.
    bool has(const std::string& text) {
        auto all = lines();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The addresses of downloads the session starts; each is cancelled at once.
struct StartedDownloads {
    // The object passes itself as the signal's user data, so it must stay where it is, which the
    // deleted copies ensure. It takes no reference to the session, which must therefore outlive
    // it.
    explicit StartedDownloads(WebKitNetworkSession* session) : session(session) {
        handler = g_signal_connect(session, "download-started",
                                   G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, gpointer self) {
                                       WebKitURIRequest* request = webkit_download_get_request(download);
                                       static_cast<StartedDownloads*>(self)->addresses.push_back(
                                           webkit_uri_request_get_uri(request));
                                       webkit_download_cancel(download);
                                   }),
                                   this);
    }
    // Without this the session would go on calling a handler whose object is gone.
    ~StartedDownloads() { g_signal_handler_disconnect(session, handler); }
    StartedDownloads(const StartedDownloads&) = delete;
    StartedDownloads& operator=(const StartedDownloads&) = delete;
    WebKitNetworkSession* session;
    gulong handler;
    std::vector<std::string> addresses;
};

std::string pathOf(const BrowserPage& page) {
    if (!page.url()) return "";
    std::string text = page.url()->text();
    auto start = text.find('/', text.find("//") + 2);
    return start == std::string::npos ? "/" : text.substr(start);
}

// The titles of a menu's rows, "-" for a separator.
std::vector<std::string> rowTitles(WebKitContextMenu* menu) {
    std::vector<std::string> titles;
    for (GList* entry = webkit_context_menu_get_items(menu); entry; entry = entry->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
        // Tested first, so a separator is neither taken for an engine row nor asked for an
        // action's name.
        if (webkit_context_menu_item_is_separator(item)) {
            titles.push_back("-");
            continue;
        }
        // The engine's rows share one label, so the expected lists fix where they stand but not
        // which ones they are.
        if (webkit_context_menu_item_get_stock_action(item) != WEBKIT_CONTEXT_MENU_ACTION_CUSTOM) {
            titles.push_back("(engine row)");
            continue;
        }
        titles.push_back(g_action_get_name(webkit_context_menu_item_get_gaction(item)));
    }
    return titles;
}

// Finds the first row whose action has this name, passing over rows without an action. A miss is
// recorded as a failure and answered with an action that has no handler, so the caller can still
// activate it and the test runs on.
GAction* menuAction(WebKitContextMenu* menu, const std::string& name) {
    for (GList* entry = webkit_context_menu_get_items(menu); entry; entry = entry->next) {
        GAction* action = webkit_context_menu_item_get_gaction(WEBKIT_CONTEXT_MENU_ITEM(entry->data));
        if (action && name == g_action_get_name(action)) return action;
    }
    ADD_FAILURE() << "no row " << name;
    return G_ACTION(g_simple_action_new("missing", nullptr));
}

// Makes the asynchronous clipboard read look like a plain call: the callback fills the local
// struct, and the main loop turns until it sets done.
std::string clipboardText() {
    GdkClipboard* clipboard = gdk_display_get_clipboard(gdk_display_get_default());
    struct Read {
        bool done = false;
        std::string text;
    } read;
    gdk_clipboard_read_text_async(
        clipboard, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto& read = *static_cast<Read*>(data);
            // The result is null when the clipboard gives no text, and the caller then gets an
            // empty string. g_free accepts null, so both cases share the lines below.
            char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr);
            read.text = text ? text : "";
            g_free(text);
            read.done = true;
        },
        &read);
    spinUntil([&] { return read.done; });
    return read.text;
}

// Gives each test a module with real web views, a loopback server, a workspace that records
// hand-offs instead of making them, and a clock moved by hand. Tests make a page with pageFor, run
// scripts in it with act, and then wait for the page, its popups or the workspace to show the
// result.
class BrowserChildPageTest : public ::testing::Test {
public:
    void SetUp() override {
        startWebViews();
        browser = BrowserModule::make(executor, SupportDirectory(folder / "support", false), folder / "cache");
        // The module hands it to every page it makes, and they to their children.
        browser->useWorkspace(workspace);
        server.answer("/next", htmlPage("<body>next</body>"));
    }
    // The link option and ad blocking go into the defaults and the target carries only an address,
    // so the page has just the defaults to take them from. Each call makes a new shortcut
    // identity.
    std::shared_ptr<BrowserPage> pageFor(const std::string& path, NewWindowLinks links) {
        URLTarget target;
        target.url = *URL::parse(server.url(path));
        BrowsingDefaults defaults = BrowsingDefaults::standard();
        defaults.newWindowLinks = links;
        defaults.blocksAds = false;
        return browser->makePage(ID<Shortcut>::make(), target, defaults, PlainAppearance::light);
    }
    // A script in the page as if the person's click ran it.
    void act(BrowserPage& page, const std::string& script) { runInPage(page.webView().view(), script); }

    TemporaryFolder folder;
    // Time stands still here until a test calls advance. The pause that follows a new page is
    // measured on this clock, so tests step over it without really waiting.
    ManualExecutor executor;
    LoopbackServer server;
    std::shared_ptr<BrowserModule> browser;
    // Shared with the module, so a test can read the calls its pages make. Each hand-off is
    // recorded as the word open, a space and the address.
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
};

// The ids are what the scripts look elements up by. The form uses the default method, so sending
// it asks for /next?q=1.
const char* startBody = R"(<body>
<a id="plain" href="/next">plain</a>
<a id="blank" href="/next" target="_blank">blank</a>
<a id="mail" href="mailto:someone@example.com">mail</a>
<form id="form" action="/next" target="_blank"><input name="q" value="1"></form>
</body>)";

// The options are pasted in right after the cancelable entry, so they must be empty or begin with
// a comma, such as ", ctrlKey: true". The string at the end gives the script a plain value to
// return, whatever dispatchEvent answers.
std::string clickScript(const std::string& id, const std::string& options) {
    std::string script = "document.getElementById('";
    script += id;
    script += "').dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true";
    script += options;
    script += "})); 'clicked'";
    return script;
}

} // namespace

// Every row runs one script in a page with one link option and checks all three places: the page's
// own address, its popup and the workspace.
TEST_F(BrowserChildPageTest, ClicksScriptsAndFormsGoInPlaceToAPopupOrToTheBrowser) {
    server.answer("/start", htmlPage(startBody));
    enum class Goes { inPlace, popup, browser };
    struct Row {
        const char* name;
        NewWindowLinks links;
        std::string script;
        Goes goes;
    };
    // A link with a new-window target follows the page's option. A form, a blank page and a sized
    // window become popups even when links go to the browser, while a script's window without a
    // size is handed off under that option.
    const Row rows[] = {
        {"a plain click", NewWindowLinks::newWindow, clickScript("plain", ""), Goes::inPlace},
        {"a new-window target, links in this page", NewWindowLinks::thisPage, clickScript("blank", ""), Goes::inPlace},
        {"a new-window target, links in a new window", NewWindowLinks::newWindow, clickScript("blank", ""),
         Goes::popup},
        {"a new-window target, links in the browser", NewWindowLinks::browser, clickScript("blank", ""),
         Goes::browser},
        {"a script opening a blank page", NewWindowLinks::thisPage, "window.open('about:blank'); 'opened'",
         Goes::popup},
        {"a script opening a sized window", NewWindowLinks::newWindow,
         "window.open('/next', '', 'width=400,height=300'); 'opened'", Goes::popup},
        {"a form with a new-window target", NewWindowLinks::thisPage,
         "document.getElementById('form').submit(); 'sent'", Goes::popup},
        // Sign-in popups keep their opener whatever the option.
        {"a script opening a sized window, links in the browser", NewWindowLinks::browser,
         "window.open('/next', '_blank', 'width=400,height=300'); 'opened'", Goes::popup},
        {"a script opening a blank page, links in the browser", NewWindowLinks::browser,
         "window.open('about:blank'); 'opened'", Goes::popup},
        {"a form with a new-window target, links in the browser", NewWindowLinks::browser,
         "document.getElementById('form').submit(); 'sent'", Goes::popup},
        {"a script opening a window of no size, links in the browser", NewWindowLinks::browser,
         "window.open('/next'); 'opened'", Goes::browser},
    };
    // One page is kept for each link option and used again by later rows, so every row has to undo
    // what the one before it left behind.
    std::map<NewWindowLinks, std::shared_ptr<BrowserPage>> pages;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A reference into the map, so the page made on the next line is kept for later rows.
        std::shared_ptr<BrowserPage>& page = pages[row.links];
        if (!page) page = pageFor("/start", row.links);
        // A popup left open would satisfy the next popup row before its script had done anything,
        // and would fail an in-place row.
        page->closePopup();
        // Popup and browser rows leave the page at /start, but a row that went in place leaves it
        // at /next, where the elements the scripts look for are missing.
        if (pathOf(*page) != "/start") {
            ASSERT_TRUE(loadFinishes(*page, [&] { page->navigate(*URL::parse(server.url("/start"))); }));
        }
        workspace->calls.clear();
        // Past the pause after the last row's new page.
        executor.advance(seconds(1));

        act(*page, row.script);
        switch (row.goes) {
        case Goes::inPlace:
            EXPECT_TRUE(spinUntil([&] { return pathOf(*page) == "/next"; }));
            EXPECT_FALSE(page->popup());
            break;
        case Goes::popup:
            // The popup can exist before it is ready to show, so the wait covers both, with the
            // null check first.
            ASSERT_TRUE(spinUntil([&] { return page->popup() != nullptr && page->popup()->isReadyToShow(); }));
            EXPECT_EQ(pathOf(*page), "/start");
            EXPECT_EQ(page->popup()->opener(), page);
            EXPECT_TRUE(page->popup()->isPopup());
            // A link's or form's new-window target opens without an opener.
            if (row.script.starts_with("window.open")) {
                EXPECT_EQ(runInPage(page->popup()->webView().view(), "window.opener ? 'kept' : 'lost'"), "kept");
            }
            break;
        case Goes::browser:
            ASSERT_TRUE(spinUntil([&] { return !workspace->calls.empty(); }));
            // Comparing the whole list also shows that the address was handed over once and not
            // twice.
            EXPECT_EQ(workspace->calls, std::vector<std::string>{"open " + server.url("/next")});
            EXPECT_EQ(pathOf(*page), "/start");
            // Waited for and not checked at once, so a popup that is there for a moment before the
            // hand-off is settled does not fail the row.
            EXPECT_TRUE(spinUntil([&] { return !page->popup(); }));
            break;
        }
        if (row.goes != Goes::browser) {
            EXPECT_TRUE(workspace->calls.empty());
        }
    }
    for (auto& [links, page] : pages) page->tearDown();
}

// A button whose script opens twenty windows gets one popup, or one
// hand-off; the next comes with the person's next press or a second later.
TEST_F(BrowserChildPageTest, OnePressOpensAtMostOnePopupOrHandOff) {
    server.answer("/start", htmlPage("<body>start</body>"));
    // Each window asks for its own address, from /next?0 to /next?19, so the address that gets
    // through tells which request was answered.
    const std::string twenty = "for (let i = 0; i < 20; ++i) window.open('/next?' + i); 'opened'";
    auto popups = pageFor("/start", NewWindowLinks::newWindow);
    auto handOffs = pageFor("/start", NewWindowLinks::browser);
    ASSERT_TRUE(loadAndWait(*popups));
    ASSERT_TRUE(loadAndWait(*handOffs));

    act(*popups, twenty);
    ASSERT_TRUE(spinUntil([&] { return popups->popup() && popups->popup()->isReadyToShow(); }));
    // The page asks for each window as its script runs: a script run after
    // it answers after every ask.
    act(*popups, "'after'");
    // The page and one popup make 2, so the other nineteen requests opened nothing.
    EXPECT_EQ(popups->chain().size(), 2u);
    // Moves the clock past the pause, so the same page may open a window again without a new
    // press. That window joins the end of the chain, which makes it 3 long.
    executor.advance(seconds(1));
    act(*popups, "window.open('/next?later'); 'opened'");
    EXPECT_TRUE(spinUntil([&] { return popups->chain().size() == 3; }));

    act(*handOffs, twenty);
    ASSERT_TRUE(spinUntil([&] { return !workspace->calls.empty(); }));
    act(*handOffs, "'after'");
    // One call, and for the first address of the twenty: the first request wins and the rest are
    // dropped.
    EXPECT_EQ(workspace->calls, std::vector<std::string>{"open " + server.url("/next?0")});
    EXPECT_FALSE(handOffs->popup());
    popups->tearDown();
    handOffs->tearDown();
}

// A load that fails shows a page of its own: the address, the reason in a
// sentence and Try Again, which loads the address again. A hand-off that
// nothing on the computer takes says so on the page.
TEST_F(BrowserChildPageTest, FailuresSayWhatHappenedAndOfferToTryAgain) {
    server.answer("/start", htmlPage(startBody));
    BrowserLogLines log;
    // Links go to the browser here, so the click at the end of the test becomes a hand-off that
    // the workspace can refuse.
    auto page = pageFor("/start", NewWindowLinks::browser);
    ASSERT_TRUE(loadAndWait(*page));
    struct Row {
        const char* name;
        std::string address;
        const char* reason;
    };
    // The first address is taken from a server that is destroyed by the time the rows are ready,
    // so it names a port that was free a moment ago and now has no listener.
    const Row rows[] = {
        {"a port nothing listens on", std::make_unique<LoopbackServer>()->url("/gone"),
         "The server refused the connection."},
        // The engine refuses such a port before any request.
        {"a port the engine does not allow", "http://127.0.0.1:9/", "This port is not allowed."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(loadFinishes(*page, [&] { page->navigate(*URL::parse(row.address)); }));
        // The failure page comes after the failed load has finished.
        EXPECT_TRUE(spinUntil([&] {
            // The question mark makes a missing element give undefined instead of throwing, so the
            // script can be run over and over until the failure page is there.
            return runInPage(page->webView().view(), "document.getElementById('address')?.textContent") == row.address;
        }));
        EXPECT_EQ(runInPage(page->webView().view(), "document.title"), "Cannot Open Page");
        EXPECT_EQ(runInPage(page->webView().view(), "document.getElementById('reason').textContent"), row.reason);
        // Counts only lines that name this row's address, so the failures of the row before do not
        // add to it.
        auto failures = [&] {
            auto lines = log.lines();
            return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.starts_with("load of " + row.address + " failed: ");
            });
        };
        EXPECT_EQ(failures(), 1);
        // The button loads the failed address again, not the failure page, so the log gains a
        // second line for the same address.
        act(*page, "document.getElementById('again').click(); 'again'");
        EXPECT_TRUE(spinUntil([&] { return failures() == 2; }));
        // Its page again, before the next row's load, which it would
        // otherwise replace.
        EXPECT_TRUE(spinUntil([&] { return !webkit_web_view_is_loading(page->webView().view()); }));
    }

    page->navigate(*URL::parse(server.url("/start")));
    // Waits for an element of the start page itself, since the page shown before it is a failure
    // page. The script's number comes back as text.
    ASSERT_TRUE(spinUntil([&] { return runInPage(page->webView().view(), "document.getElementById('blank') ? 1 : 0") == "1"; }));
    // The workspace still records the call but reports that nothing took the address, which is
    // what brings up the notice.
    workspace->opens = false;
    executor.advance(seconds(1));
    act(*page, clickScript("blank", ""));
    ASSERT_TRUE(spinUntil([&] { return page->dialog() != nullptr; }));
    EXPECT_EQ(page->dialog()->message(), "Nothing on this computer can open " + server.url("/next") + ".");
    // The app's own notice, which Escape puts away as Return does.
    EXPECT_EQ(page->dialog()->kind(), BrowserDialog::Kind(BrowserDialog::Notice{}));
    EXPECT_EQ(workspace->calls, std::vector<std::string>{"open " + server.url("/next")});

    page->tearDown();
}

// Real pointer clicks (the engine reads buttons and keys from the person's
// events only), on a page shown at the top left of the display.
TEST_F(BrowserChildPageTest, ACtrlOrMiddleClickOpensTheBrowserWhateverTheLockKeys) {
    // With no margin and a link 300 pixels on each side, the pointer at 100, 100 lands on the link
    // when the window is at the top left.
    server.answer("/start", htmlPage("<body style=\"margin:0\"><a id=\"plain\" href=\"/next\" "
                                     "style=\"display:block;width:300px;height:300px\">plain</a></body>"));
    auto page = pageFor("/start", NewWindowLinks::thisPage);
    Gtk::Window window;
    window.set_default_size(400, 400);
    window.set_child(page->webView().widget());
    window.present();
    ASSERT_TRUE(loadAndWait(*page));
    struct Row {
        const char* name;
        const char* clicks;
    };
    // The clicks are arguments for xdotool. The last row presses Caps Lock a second time, so the
    // lock is off again for the plain click after the loop.
    const Row rows[] = {
        {"Ctrl and the primary button", "keydown ctrl click 1 keyup ctrl"},
        {"the middle button", "click 2"},
        {"Ctrl under Caps Lock", "key Caps_Lock keydown ctrl click 1 keyup ctrl key Caps_Lock"},
    };
    // The clock is not advanced between rows: each click is a new press by the person, and that is
    // enough to allow the next hand-off.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        workspace->calls.clear();
        std::string command = "xdotool mousemove 100 100 ";
        command += row.clicks;
        // The call returns when xdotool has ended, and the main loop handles the events in the
        // wait below. A status other than 0, as when the tool cannot run, stops the test here and
        // not in a wait that cannot succeed.
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(spinUntil([&] { return !workspace->calls.empty(); }));
        EXPECT_EQ(workspace->calls, std::vector<std::string>{"open " + server.url("/next")});
        // The page must also stay where it is, so the click was handed over instead of followed,
        // not as well as followed.
        EXPECT_EQ(pathOf(*page), "/start");
    }
    // A plain click stays in the page.
    ASSERT_EQ(std::system("xdotool mousemove 100 100 click 1"), 0);
    EXPECT_TRUE(spinUntil([&] { return pathOf(*page) == "/next"; }));
    page->tearDown();
}

// A popup takes its opener's resolved options, key, shortcut and workspace, yet has web view
// objects of its own.
TEST_F(BrowserChildPageTest, APopupTakesItsSizeAndItsOpenersOptions) {
    server.answer("/start", htmlPage("<body>start</body>"));
    auto page = pageFor("/start", NewWindowLinks::newWindow);
    ASSERT_TRUE(loadAndWait(*page));
    struct Row {
        const char* name;
        const char* features;
        ContentSize size;
    };
    const Row rows[] = {
        {"width and height", "width=400,height=300", ContentSize{400, 300}},
        // The engine itself fills a missing side with its smallest size.
        {"one side", "width=400", ContentSize{400, 100}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this the new window would go to the end of the chain, and the page's popup would
        // still be the one from the row before.
        page->closePopup();
        std::string script = "window.open('/next', '', '";
        script += row.features;
        script += "'); 'opened'";
        executor.advance(seconds(1));
        act(*page, script);
        ASSERT_TRUE(spinUntil([&] { return page->popup() != nullptr; }));
        auto child = page->popup();
        // The size is read only once the popup is ready to show, not as soon as it exists.
        ASSERT_TRUE(spinUntil([&] { return child->isReadyToShow(); }));
        EXPECT_EQ(child->requestedSize(), row.size);
        EXPECT_EQ(child->applied(), page->applied());
        EXPECT_EQ(child->key(), page->key());
        EXPECT_EQ(child->shortcutID(), page->shortcutID());
        EXPECT_EQ(child->workspace, workspace);
        // Equal options do not mean shared objects: the popup's contents and settings are separate
        // from its opener's.
        EXPECT_NE(child->webView().contents(), page->webView().contents());
        EXPECT_NE(child->webView().settings(), page->webView().settings());
        EXPECT_TRUE(spinUntil([&] { return pathOf(*child) == "/next"; }));
    }
    page->tearDown();
}

// Three cases in one page: a mail link the person clicks is handed over, a page that sends itself
// to another scheme is refused, and a file link is dropped even when clicked.
TEST_F(BrowserChildPageTest, OtherAppsGetTheirLinksOnlyFromThePersonAndNeverAFile) {
    server.answer("/start", htmlPage(startBody));
    // The script runs while the page loads, with no press behind it.
    server.answer("/auto", htmlPage("<body><script>location.href = 'vellquin-test:auto';</script></body>"));
    server.answer("/file", htmlPage("<body><a id=\"file\" href=\"file:///etc/hostname\">file</a>"
                                    "<a id=\"mail\" href=\"mailto:someone@example.com\">mail</a></body>"));
    BrowserLogLines log;
    auto page = pageFor("/start", NewWindowLinks::thisPage);
    ASSERT_TRUE(loadAndWait(*page));

    act(*page, clickScript("mail", ""));
    ASSERT_TRUE(spinUntil([&] { return !workspace->calls.empty(); }));
    EXPECT_EQ(workspace->calls, std::vector<std::string>{"open mailto:someone@example.com"});
    EXPECT_EQ(pathOf(*page), "/start");

    workspace->calls.clear();
    ASSERT_TRUE(loadFinishes(*page, [&] { page->navigate(*URL::parse(server.url("/auto"))); }));
    // The log line is the sign that the refusal has been made. Checking the workspace before it
    // appears could pass only because nothing had been decided yet.
    EXPECT_TRUE(spinUntil([&] { return log.has("refused to hand vellquin-test: address to another app without a gesture"); }));
    EXPECT_TRUE(workspace->calls.empty());
    EXPECT_EQ(pathOf(*page), "/auto");

    // A file link goes nowhere; the mail link after it shows the clicks were
    // answered in turn.
    ASSERT_TRUE(loadFinishes(*page, [&] { page->navigate(*URL::parse(server.url("/file"))); }));
    act(*page, clickScript("file", ""));
    act(*page, clickScript("mail", ""));
    ASSERT_TRUE(spinUntil([&] { return !workspace->calls.empty(); }));
    EXPECT_EQ(workspace->calls, std::vector<std::string>{"open mailto:someone@example.com"});
    EXPECT_EQ(pathOf(*page), "/file");

    // Loads stopped by these answers are no failures; a refused connection is.
    auto failures = [&] {
        std::vector<std::string> found;
        for (const std::string& line : log.lines()) {
            if (line.starts_with("load of ")) found.push_back(line);
        }
        return found;
    };
    EXPECT_TRUE(failures().empty());
    // The temporary server is gone at the end of this statement, so the port it had now refuses
    // connections.
    std::string closed = std::make_unique<LoopbackServer>()->url("/gone");
    page->navigate(*URL::parse(closed));
    // This also shows that the log does catch failed loads, which gives the empty result above its
    // meaning.
    EXPECT_TRUE(spinUntil([&] { return failures().size() == 1; }));
    page->tearDown();
}

// One address becomes a download because of its header and the other because of its type. In both
// cases the page stays on what it was showing.
TEST_F(BrowserChildPageTest, AttachmentsAndTypesThePageCannotShowBecomeDownloads) {
    server.answer("/start", htmlPage("<body>start</body>"));
    server.answer("/attachment", htmlPage("<body>a page, sent as a file</body>"));
    // The body is an ordinary page the engine could show, so only this header makes it a file. The
    // leading spaces and capitals check that the header is recognised in that form too.
    server.addHeader("/attachment", "Content-Disposition", "   ATTACHMENT; filename=\"page.html\"");
    LoopbackServer::Answer archive;
    archive.type = "application/zip";
    archive.body = std::string("PK\x03\x04", 4);
    server.answer("/archive.zip", archive);
    auto page = pageFor("/start", NewWindowLinks::thisPage);
    ASSERT_TRUE(loadAndWait(*page));
    // Listens on the session this page uses, and only after the first page has loaded.
    StartedDownloads downloads(page->webView().session());
    for (const char* path : {"/attachment", "/archive.zip"}) {
        SCOPED_TRACE(path);
        // Each pass compares the whole list, so the address from the pass before must go first.
        downloads.addresses.clear();
        page->navigate(*URL::parse(server.url(path)));
        ASSERT_TRUE(spinUntil([&] { return !downloads.addresses.empty(); }));
        EXPECT_EQ(downloads.addresses, std::vector<std::string>{server.url(path)});
        // Waited for, since the page's address may name the download for a moment before it
        // returns to the page still shown.
        EXPECT_TRUE(spinUntil([&] { return pathOf(*page) == "/start"; }));
    }
    page->tearDown();
}

// Builds a chain of four pages, then closes it from the middle and from its start to show what
// each closing takes along.
TEST_F(BrowserChildPageTest, PopupsChainAndAScriptClosesOnlyAPopup) {
    server.answer("/start", htmlPage("<body>start</body>"));
    auto page = pageFor("/start", NewWindowLinks::newWindow);
    ASSERT_TRUE(loadAndWait(*page));
    // A page that has opened nothing is its own front page and the only member of its chain.
    EXPECT_EQ(page->frontmost(), page);
    EXPECT_EQ(page->chain(), std::vector<std::shared_ptr<BrowserPage>>{page});

    // Every request goes to the end of the chain, whoever asks.
    for (int i = 0; i < 3; ++i) {
        std::size_t before = page->chain().size();
        executor.advance(seconds(1));
        // The first page asks every time, yet each new window gets the last page of the chain as
        // its opener, not the page that asked.
        act(*page, "window.open('about:blank'); 'opened'");
        ASSERT_TRUE(spinUntil([&] { return page->chain().size() == before + 1; }));
    }
    // This copy holds the pages, so those that leave the live chain can still be asked whether
    // they were torn down.
    auto chain = page->chain();
    ASSERT_EQ(chain.size(), 4u);
    // Starts at 1 because the first entry is the shortcut's own page, which nobody opened.
    for (std::size_t i = 1; i < chain.size(); ++i) {
        EXPECT_EQ(chain[i]->opener(), chain[i - 1]);
        EXPECT_TRUE(chain[i]->isPopup());
    }
    EXPECT_EQ(page->frontmost(), chain[3]);
    // Asked from the middle of the chain, the answer is still its last page.
    EXPECT_EQ(chain[1]->frontmost(), chain[3]);

    // A popup's window.close() takes it and what it opened away.
    act(*chain[2], "window.close(); 'closed'");
    // The chain goes from 4 to 2: closing the third page takes the fourth with it and leaves the
    // first two.
    ASSERT_TRUE(spinUntil([&] { return page->chain().size() == 2; }));
    EXPECT_TRUE(chain[2]->isTornDown());
    EXPECT_TRUE(chain[3]->isTornDown());
    EXPECT_FALSE(chain[1]->isTornDown());

    // The shortcut's own page stays; only what it opened closes.
    auto tab = page->openTab(URL::parse(server.url("/next")));
    EXPECT_EQ(page->chain().size(), 3u);
    EXPECT_EQ(tab->opener(), chain[1]);
    EXPECT_TRUE(spinUntil([&] { return pathOf(*tab) == "/next"; }));
    act(*page, "window.close(); 'closed'");
    // The same script that closed a popup leaves this page alone and closes the page it opened,
    // which takes the tab along as well.
    ASSERT_TRUE(spinUntil([&] { return page->popup() == nullptr; }));
    EXPECT_FALSE(page->isTornDown());
    EXPECT_EQ(pathOf(*page), "/start");
    page->tearDown();
}

// Calls addRows on menus built by hand, so the order of the rows can be compared exactly and no
// real pointer or menu window is needed.
TEST_F(BrowserChildPageTest, TheContextMenuOpensTheLinkAsAChildAndOffersTheBrowserCopyAndPrint) {
    server.answer("/start", htmlPage("<body>start</body>"));
    auto page = pageFor("/start", NewWindowLinks::newWindow);
    ASSERT_TRUE(loadAndWait(*page));
    std::string link = server.url("/next");
    // Builds the engine's description of what is under the pointer from its properties. The caller
    // owns the result and must release it.
    auto linkHit = [&](const std::string& uri) {
        return WEBKIT_HIT_TEST_RESULT(g_object_new(WEBKIT_TYPE_HIT_TEST_RESULT, "context",
                                                   WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK, "link-uri", uri.c_str(),
                                                   nullptr));
    };
    auto textHit = [] {
        return WEBKIT_HIT_TEST_RESULT(
            g_object_new(WEBKIT_TYPE_HIT_TEST_RESULT, "context", WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT, nullptr));
    };
    // Each row of the app's own is named after its title.
    const std::string engine = "(engine row)";
    // The opensTabs flag decides whether the child row speaks of a tab or a window, and engineRow
    // whether the engine put its own new-window row in the menu.
    struct Row {
        const char* name;
        bool opensTabs;
        bool onLink;
        bool engineRow;
        std::vector<std::string> rows;
    };
    // On a link, the app's row takes the place of the engine's new-window row; if the engine has
    // none, it comes right after the separator. On plain text the engine's row is removed and
    // nothing replaces it, so both text rows end with the same two engine rows.
    const Row rows[] = {
        {"a link in the panel", true, true, true,
         {engine, "open-link-in-new-tab", engine, "-", "open-link-in-browser", "copy-link", "print"}},
        {"a link in a window", false, true, true,
         {engine, "open-link-in-new-window", engine, "-", "open-link-in-browser", "copy-link", "print"}},
        {"a link the engine offers no window for", true, true, false,
         {engine, engine, "-", "open-link-in-new-tab", "open-link-in-browser", "copy-link", "print"}},
        {"plain text in the panel", true, false, true, {engine, engine, "-", "open-page-in-browser",
                                                        "copy-page-address", "print"}},
        {"plain text in a window", false, false, false, {engine, engine, "-", "open-page-in-browser",
                                                         "copy-page-address", "print"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        page->opensTabs = row.opensTabs;
        WebKitContextMenu* menu = webkit_context_menu_new();
        // Copy and reload stand on either side of the optional row, so the list shows whether the
        // app's row took exactly its place.
        webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_COPY));
        if (row.engineRow) {
            webkit_context_menu_append(
                menu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW));
        }
        webkit_context_menu_append(menu,
                                   webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_RELOAD));
        WebKitHitTestResult* hit = row.onLink ? linkHit(link) : textHit();
        page->addRows(menu, hit);
        EXPECT_EQ(rowTitles(menu), row.rows);

        // The browser row opens the target; the copy row puts it on the
        // clipboard as text.
        workspace->calls.clear();
        // Away from a link, the rows act on the address of the page itself.
        std::string target = row.onLink ? link : server.url("/start");
        // Activating the action does what choosing the row would do, without showing the menu.
        g_action_activate(menuAction(menu, row.onLink ? "open-link-in-browser" : "open-page-in-browser"), nullptr);
        EXPECT_EQ(workspace->calls, std::vector<std::string>{"open " + target});
        g_action_activate(menuAction(menu, row.onLink ? "copy-link" : "copy-page-address"), nullptr);
        EXPECT_EQ(clipboardText(), target);
        g_object_unref(hit);
        g_object_unref(menu);
    }

    // The link as a child, in the page's chain.
    {
        page->opensTabs = true;
        WebKitContextMenu* menu = webkit_context_menu_new();
        WebKitHitTestResult* hit = linkHit(link);
        page->addRows(menu, hit);
        g_action_activate(menuAction(menu, "open-link-in-new-tab"), nullptr);
        ASSERT_TRUE(page->popup());
        EXPECT_TRUE(spinUntil([&] { return pathOf(*page->popup()) == "/next"; }));
        // A menu that outlives its page does nothing for it; the address rows
        // still work.
        page->tearDown();
        // Lets go of the test's own reference as well, so the rows are activated after the page
        // was torn down and given up.
        page.reset();
        workspace->calls.clear();
        g_action_activate(menuAction(menu, "open-link-in-new-tab"), nullptr);
        g_action_activate(menuAction(menu, "print"), nullptr);
        // Activated last, so the single recorded call also shows that the two rows before it
        // handed nothing over. This row needs only the address and the workspace, not the page.
        g_action_activate(menuAction(menu, "open-link-in-browser"), nullptr);
        EXPECT_EQ(workspace->calls, std::vector<std::string>{"open " + link});
        g_object_unref(hit);
        g_object_unref(menu);
    }
}

// A script address counts as a link, so the link rows appear, but there is no child row and the
// browser row is disabled.
TEST_F(BrowserChildPageTest, AMenuForAnotherSchemeOpensNothingButCopiesIt) {
    server.answer("/start", htmlPage("<body>start</body>"));
    auto page = pageFor("/start", NewWindowLinks::newWindow);
    ASSERT_TRUE(loadAndWait(*page));
    WebKitContextMenu* menu = webkit_context_menu_new();
    webkit_context_menu_append(
        menu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW));
    auto* hit = WEBKIT_HIT_TEST_RESULT(g_object_new(WEBKIT_TYPE_HIT_TEST_RESULT, "context",
                                                    WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK, "link-uri",
                                                    "javascript:alert(1)", nullptr));
    page->addRows(menu, hit);
    // The engine's new-window row is gone, and unlike for a web address no row of the app's own
    // takes its place.
    EXPECT_EQ(rowTitles(menu), (std::vector<std::string>{"-", "open-link-in-browser", "copy-link", "print"}));
    GAction* open = menuAction(menu, "open-link-in-browser");
    EXPECT_FALSE(g_action_get_enabled(open));
    // Activated even though it is disabled, so the check below covers the action itself and not
    // just its state.
    g_action_activate(open, nullptr);
    EXPECT_TRUE(workspace->calls.empty());
    g_action_activate(menuAction(menu, "copy-link"), nullptr);
    EXPECT_EQ(clipboardText(), "javascript:alert(1)");
    g_object_unref(hit);
    g_object_unref(menu);
    page->tearDown();
}

// The searches use one word that occurs once in the page, so a second hit can only come from
// wrapping around.
TEST_F(BrowserChildPageTest, FindIgnoresCaseWrapsAndMarksAMiss) {
    server.answer("/start", htmlPage("<body><p>The Zebra sleeps.</p></body>"));
    auto page = pageFor("/start", NewWindowLinks::newWindow);
    ASSERT_TRUE(loadAndWait(*page));
    int missedChanges = 0;
    page->findMissedChanged().connect([&] { ++missedChanges; });

    page->showFind();
    page->showFind();
    EXPECT_TRUE(page->isFinding());
    // Showing the find bar while it is already open still counts as a request for focus, so two
    // calls give 2.
    EXPECT_EQ(page->findFocusRequest(), 2);

    // Answers come back through the controller's signals; wait on a change.
    auto answer = [&](const std::function<void()>& search, bool missed) {
        page->setFindMissed(!missed);
        search();
        return spinUntil([&] { return page->findMissed() == missed; });
    };
    // Small letters, while the page has Zebra with a capital.
    page->setFindText("zebra");
    EXPECT_TRUE(answer([&] { page->find(false); }, false));
    // One match: the next search wraps around to it.
    EXPECT_TRUE(answer([&] { page->find(false); }, false));
    EXPECT_TRUE(answer([&] { page->find(true); }, false));
    // The page has a space between Zebra and sleeps, so this longer word occurs nowhere in it.
    page->setFindText("zebras");
    EXPECT_TRUE(answer([&] { page->findTextEdited(); }, true));

    // Nothing asked for an empty text.
    page->setFindText("");
    page->setFindMissed(true);
    // With no text there is no answer to wait for: the mark set just above is cleared within the
    // call, so it is checked at once.
    page->find(false);
    EXPECT_FALSE(page->findMissed());

    page->hideFind();
    EXPECT_FALSE(page->isFinding());
    // The first hide may change the mark, so counting starts again here. Hiding a bar that is
    // already hidden must announce nothing.
    missedChanges = 0;
    page->hideFind();
    EXPECT_EQ(missedChanges, 0);
    page->tearDown();
}
