// The page view in a real window with loopback pages: popups as tabs and
// the chrome's height, the address field through a load, Ctrl+L on a popup
// tab, page text shown as plain text, the link preview's corner, a page
// waiting for its blocking rules, and two hosts given one page.
#include "Features/Browser/BrowserDialogView.hpp"
#include "Features/Browser/BrowserModule.hpp"
#include "Features/Browser/BrowserPageViewController.hpp"
#include "Features/Browser/ContentBlocking.hpp"
#include "Features/Browser/SiteTrust.hpp"
#include "Features/Browser/WebViewFactory.hpp"

#include "BrowserTesting.hpp"
#include "SiteServer.hpp"
#include "app/Platform/MenuTesting.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "app/UI/AccessibleTree.hpp"
#include "kit/Storage/TemporaryFolder.hpp"
#include "support/ManualExecutor.hpp"

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <map>

using namespace vellquin;
using namespace vellquin::testing;

namespace {


// Holds every load it is asked to until the test makes or drops it, as the
// blocker does while its rules are on their way.
class HoldingBlocker : public ContentBlocking {
public:
    bool apply(WebKitWebView*, bool) override { return false; }
    bool holdLoad(WebKitWebView* view, const std::string& uri) override {
        held[view] = uri;
        return true;
    }
    bool holdsLoad(WebKitWebView* view) const override { return held.contains(view); }
    void dropHeldLoad(WebKitWebView* view) override { held.erase(view); }
    // How the compile goes, as the blocker tells it once a second.
    void tell(const Wait& wait) { wait_.set(wait); }
    // The rules are in place: the held load is made.
    void release(WebKitWebView* view) {
        const std::string uri = held.at(view);
        held.erase(view);
        webkit_web_view_load_uri(view, uri.c_str());
    }
    std::map<WebKitWebView*, std::string> held;
};

class PageViewTest : public ::testing::Test {
public:
    void SetUp() override {
        startWebViews();
        browser = BrowserModule::make(executor, SupportDirectory(folder / "support", false), folder / "cache");
        server.answer("/root", htmlPage("<title>Root page</title><body>root</body>"));
        server.answer("/popup", htmlPage("<title>\xE2\x80\xAE<b>Pop</b>_up</title><body>popup</body>"));
        window = std::make_unique<Gtk::Window>();
        controller = std::make_unique<BrowserPageViewController>(executor);
        window->set_default_size(640, 420);
        window->set_child(*controller);
        window->present();
    }
    void TearDown() override {
        controller->setPage(nullptr);
        for (auto& page : made) page->tearDown();
        window->unset_child();
        window->hide();
        controller.reset();
        window.reset();
    }
    std::shared_ptr<BrowserPage> rootPage() {
        URLTarget target;
        target.url = *URL::parse(server.url("/root"));
        auto page = browser->makePage(ID<Shortcut>::make(), target, BrowsingDefaults::standard(), PlainAppearance::light);
        made.push_back(page);
        return page;
    }
    // A popup of the page, in its opener's web process and session.
    std::shared_ptr<BrowserPage> openPopup(const std::shared_ptr<BrowserPage>& opener) {
        WebViewFactory::Configuration configuration;
        configuration.session = opener->webView().session();
        configuration.relatedView = opener->webView().view();
        BrowserPage::Key key{*URL::parse(server.url("/popup")), std::nullopt, false};
        auto popup = BrowserPage::make(executor, opener->shortcutID(), key,
                                       WebViewFactory::make(configuration, nullptr, false), std::nullopt, true,
                                       std::nullopt);
        popup->setOpener(opener);
        opener->setPopup(popup);
        return popup;
    }
    int chromeHeightShown() {
        EXPECT_TRUE(nextFrame(GTK_WIDGET(window->gobj())));
        return controller->chrome().get_height();
    }
    static void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }
    // A key as the widget's key controllers hear it; true when one took it.
    static bool pressKey(Gtk::Widget& widget, guint keyval) {
        GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
        gboolean handled = FALSE;
        for (guint index = 0; index < g_list_model_get_n_items(controllers) && !handled; ++index) {
            GObject* controller = G_OBJECT(g_list_model_get_item(controllers, index));
            if (GTK_IS_EVENT_CONTROLLER_KEY(controller)) {
                g_signal_emit_by_name(controller, "key-pressed", keyval, 0u, GdkModifierType(0), &handled);
            }
            g_object_unref(controller);
        }
        g_object_unref(controllers);
        return handled;
    }
    // The focus is in the widget or a part of it (an entry's text).
    bool holdsFocus(Gtk::Widget& widget) {
        Gtk::Widget* focus = window->get_focus();
        return focus && (focus == &widget || focus->is_ancestor(widget));
    }
    // The window's pixels inside a widget.
    std::optional<Pixels> pixelsOf(Gtk::Widget& widget) {
        graphene_rect_t bounds;
        std::optional<Pixels> all = drawPixels(GTK_WIDGET(window->gobj()));
        if (!all || !gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(window->gobj()), &bounds)) return std::nullopt;
        Pixels part;
        part.width = static_cast<int>(bounds.size.width);
        part.height = static_cast<int>(bounds.size.height);
        for (int y = 0; y < part.height; ++y) {
            for (int x = 0; x < part.width; ++x) {
                const int sx = static_cast<int>(bounds.origin.x) + x;
                const int sy = static_cast<int>(bounds.origin.y) + y;
                if (sx >= all->width || sy >= all->height) return std::nullopt;
                const std::size_t at = (static_cast<std::size_t>(sy) * static_cast<std::size_t>(all->width) +
                                        static_cast<std::size_t>(sx)) * 4;
                part.bytes.insert(part.bytes.end(), all->bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                  all->bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
            }
        }
        return part;
    }
    std::optional<Pixels> webArea() { return pixelsOf(controller->webArea()); }
    bool drawsRed(Gtk::Widget& widget) {
        std::optional<Pixels> pixels = pixelsOf(widget);
        if (!pixels) return false;
        for (int y = 0; y < pixels->height; ++y) {
            for (int x = 0; x < pixels->width; ++x) {
                const Pixels::Colour colour = pixels->at(x, y);
                if (colour.red > 180 && colour.green < 110 && colour.blue < 110) return true;
            }
        }
        return false;
    }
    BrowserDialogView* dialogCard() {
        return dynamic_cast<BrowserDialogView*>(controller->dialogHost().get_first_child());
    }
    bool showsIn(BrowserPageViewController& host, BrowserPage& page) {
        return page.webView().widget().get_parent() == &host.webArea();
    }
    // Set VELLQUIN_CHROME_SHOT to a folder to see the window drawn, and
    // the popover when one is given.
    // The views' later work (the executor's) and GTK's, until the condition
    // holds.
    bool turnUntil(const std::function<bool()>& condition) {
        return spinUntil(
            [&] {
                executor.runPending();
                return condition();
            });
    }
    void shoot(const char* name, Gtk::Widget* popover = nullptr) {
        const char* folderName = std::getenv("VELLQUIN_CHROME_SHOT");
        if (!folderName) return;
        EXPECT_TRUE(nextFrame(GTK_WIDGET(window->gobj())));
        std::string path = folderName;
        path += "/";
        path += name;
        EXPECT_TRUE(drawToPNG(GTK_WIDGET(window->gobj()), path + ".png"));
        if (popover) {
            EXPECT_TRUE(drawToPNG(popover->gobj(), path + "-menu.png"));
        }
    }

    TemporaryFolder folder;
    ManualExecutor executor;
    LoopbackServer server;
    std::shared_ptr<BrowserModule> browser;
    // Made once GTK has started.
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<BrowserPageViewController> controller;
    std::vector<std::shared_ptr<BrowserPage>> made;
};

} // namespace

TEST_F(PageViewTest, APopupOpensATabAndClosingItShowsTheRootPageAgain) {
    auto root = rootPage();
    controller->setPage(root);
    ASSERT_TRUE(loadAndWait(*root));
    EXPECT_EQ(controller->displayed(), root);
    EXPECT_TRUE(showsIn(*controller, *root));
    EXPECT_FALSE(controller->chrome().showsTabStrip());
    EXPECT_EQ(chromeHeightShown(), 38);
    EXPECT_TRUE(controller->chrome().homeButton().get_visible());
    EXPECT_FALSE(controller->chrome().closeButton().get_visible());

    auto popup = openPopup(root);
    ASSERT_TRUE(loadAndWait(*popup));
    EXPECT_EQ(controller->displayed(), popup);
    EXPECT_TRUE(showsIn(*controller, *popup));
    EXPECT_FALSE(showsIn(*controller, *root));
    EXPECT_TRUE(popup->opensTabs);
    ASSERT_EQ(controller->tabs().size(), 2u);
    EXPECT_TRUE(controller->chrome().showsTabStrip());
    EXPECT_EQ(chromeHeightShown(), 64);
    // A popup among tabs: the strip closes it, the toolbar has neither.
    EXPECT_FALSE(controller->chrome().closeButton().get_visible());
    EXPECT_FALSE(controller->chrome().homeButton().get_visible());

    // Page text is plain: no markup, no mnemonic, no direction override.
    // The engine tells the title in its own message, which may come after
    // the load has finished.
    ASSERT_TRUE(spinUntil([&] { return !popup->title().empty(); }));
    std::vector<Gtk::Button*> tabs = controller->chrome().tabButtons();
    ASSERT_EQ(tabs.size(), 2u);
    auto* title = dynamic_cast<Gtk::Label*>(tabs[1]->get_child()->get_first_child());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(title->get_text()), "<b>Pop</b>_up");
    EXPECT_FALSE(title->get_use_markup());
    EXPECT_FALSE(title->get_use_underline());
    EXPECT_EQ(std::string(tabs[1]->get_tooltip_text()), server.url("/popup"));
    shoot("chrome-tabs");

    // The first tab shows the root page; a pass with nothing opened keeps it.
    click(*tabs[0]);
    EXPECT_EQ(controller->displayed(), root);
    controller->setPage(root);
    EXPECT_EQ(controller->displayed(), root);
    EXPECT_TRUE(showsIn(*controller, *root));
    controller->select(popup);
    EXPECT_EQ(controller->displayed(), popup);

    // The finding row grows the chrome by its own height.
    popup->setFinding(true);
    EXPECT_EQ(chromeHeightShown(), 92);
    popup->setFinding(false);

    popup->closePopup();
    EXPECT_EQ(controller->displayed(), root);
    EXPECT_TRUE(showsIn(*controller, *root));
    EXPECT_EQ(controller->tabs().size(), 1u);
    EXPECT_FALSE(controller->chrome().showsTabStrip());
    EXPECT_EQ(chromeHeightShown(), 38);
}

// A page that sets no background, after one of coloured blocks: only its
// own background shows, before and after scrolling.
TEST_F(PageViewTest, APlainPageAfterAColouredOneShowsOnlyItsOwnBackgroundAlsoAfterScrolling) {
    server.answer("/blocks", htmlPage(colouredBlocksPage()));
    server.answer("/plain", htmlPage(plainTextPage()));
    auto root = rootPage();
    controller->setPage(root);
    ASSERT_TRUE(loadAndWait(*root));
    ASSERT_TRUE(loadFinishes(*root, [&] { root->navigate(*URL::parse(server.url("/blocks"))); }));
    // The blocks are drawn before the next page comes.
    ASSERT_TRUE(showsColouredBlocks(root->webView().view()));
    ASSERT_TRUE(loadFinishes(*root, [&] { root->navigate(*URL::parse(server.url("/plain"))); }));
    EXPECT_TRUE(showsOnlyPageBackground(root->webView().view()));
    shoot("plain-after-blocks");
    for (int notch = 0; notch < 3; ++notch) runInPage(root->webView().view(), "window.scrollBy(0, 53)");
    EXPECT_TRUE(showsOnlyPageBackground(root->webView().view()));
    shoot("plain-scrolled");
    server.answer("/dark", htmlPage("<meta name=\"color-scheme\" content=\"dark\"><body><p>dark</p></body>"));
    ASSERT_TRUE(loadFinishes(*root, [&] { root->navigate(*URL::parse(server.url("/dark"))); }));
    // A page in the dark scheme gets that scheme's own background.
    EXPECT_TRUE(showsOnlyPageBackground(root->webView().view(), true));
    shoot("dark");
}

// Many tabs, used with the real pointer on a window at the display's top
// left: titles stay readable, the chosen tab stays in view, the plain
// wheel scrolls the strip and a tab's close button closes that tab.
TEST_F(PageViewTest, ManyTabsKeepReadableTitlesTheChosenInViewAndCloseByTheirCross) {
    auto root = rootPage();
    controller->setPage(root);
    ASSERT_TRUE(loadAndWait(*root));
    constexpr std::size_t popups = 11;
    for (std::size_t count = 0; count < popups; ++count) openPopup(root->frontmost());
    ASSERT_TRUE(spinUntil([&] { return controller->tabs().size() == popups + 1; }));
    BrowserChromeView& chrome = controller->chrome();
    Glib::RefPtr<Gtk::Adjustment> strip = chrome.tabStrip().get_hadjustment();
    auto inView = [&](Gtk::Button* title) {
        graphene_rect_t bounds;
        Gtk::Widget* tab = title->get_parent();
        if (!gtk_widget_compute_bounds(tab->gobj(), GTK_WIDGET(chrome.tabStrip().gobj()), &bounds)) return false;
        return bounds.origin.x >= 0 && bounds.origin.x + bounds.size.width <= chrome.tabStrip().get_width();
    };
    std::vector<Gtk::Button*> tabs = chrome.tabButtons();
    ASSERT_EQ(tabs.size(), popups + 1);
    ASSERT_TRUE(turnUntil([&] { return strip->get_upper() > strip->get_page_size() && inView(tabs.back()); }));
    for (Gtk::Button* tab : tabs) EXPECT_GE(tab->get_child()->get_first_child()->get_width(), 50);
    EXPECT_FALSE(inView(tabs.front()));
    shoot("chrome-many-tabs");

    click(*tabs.front());
    EXPECT_TRUE(turnUntil([&] { return inView(tabs.front()); }));
    EXPECT_EQ(strip->get_value(), 0);

    // The window sits at the display's top left with nothing around it.
    auto screenPoint = [&](Gtk::Widget& widget) {
        graphene_rect_t bounds;
        EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(window->gobj()), &bounds));
        return std::to_string(static_cast<int>(bounds.origin.x + bounds.size.width / 2)) + " " +
               std::to_string(static_cast<int>(bounds.origin.y + bounds.size.height / 2));
    };
    const std::string wheel = "xdotool mousemove " + screenPoint(*tabs[1]) + " click 5";
    ASSERT_EQ(std::system(wheel.c_str()), 0);
    EXPECT_TRUE(spinUntil([&] { return strip->get_value() > 0; }));

    // The second tab's cross, clicked: that tab goes, the others stay.
    click(*tabs[2]);
    ASSERT_TRUE(turnUntil([&] { return inView(tabs[2]); }));
    std::shared_ptr<BrowserPage> second = controller->tabs()[2];
    Gtk::Widget* cross = tabs[2]->get_next_sibling();
    ASSERT_NE(cross, nullptr);
    // Laid out where the strip has scrolled to before the pointer goes there.
    ASSERT_TRUE(nextFrame(GTK_WIDGET(window->gobj())));
    const std::string press = "xdotool mousemove " + screenPoint(*cross) + " click 1";
    ASSERT_EQ(std::system(press.c_str()), 0);
    EXPECT_TRUE(spinUntil([&] { return second->isTornDown(); }));
    EXPECT_EQ(controller->tabs().size(), 2u);
}

TEST_F(PageViewTest, APopupShownAloneHasTheCloseButtonAndNoTabs) {
    auto root = rootPage();
    auto popup = openPopup(root);
    controller->showsPopupsInPlace = false;
    controller->setPage(popup);
    ASSERT_TRUE(loadAndWait(*popup));
    EXPECT_EQ(controller->tabs().size(), 1u);
    EXPECT_FALSE(popup->opensTabs);
    EXPECT_TRUE(controller->chrome().closeButton().get_visible());
    EXPECT_FALSE(controller->chrome().homeButton().get_visible());
    // A further popup is not a tab here.
    auto further = openPopup(popup);
    EXPECT_EQ(controller->displayed(), popup);
    EXPECT_EQ(controller->tabs().size(), 1u);
    click(controller->chrome().closeButton());
    EXPECT_EQ(root->popup(), nullptr);
    EXPECT_TRUE(popup->isTornDown());
    EXPECT_TRUE(further->isTornDown());
}

TEST_F(PageViewTest, APageWaitingForItsRulesShowsItsAddressItsLoadAndWhy) {
    enum class End { rulesInPlace, stopped };
    for (End end : {End::rulesInPlace, End::stopped}) {
        SCOPED_TRACE(end == End::rulesInPlace ? "the rules in place" : "stopped");
        const std::size_t asked = server.requests().size();
        HoldingBlocker blocker;
        auto root = rootPage();
        root->apply(*root->applied(), browser->safariVersion(), PlainAppearance::light, &blocker);
        controller->setPage(root);
        root->loadIfNeeded();
        WebKitWebView* view = root->webView().view();
        ASSERT_TRUE(blocker.holdsLoad(view));
        BrowserChromeView& chrome = controller->chrome();
        EXPECT_EQ(std::string(chrome.addressField().get_text()), server.url("/root"));
        EXPECT_TRUE(root->isLoading());
        EXPECT_EQ(std::string(chrome.reloadButton().get_tooltip_text()), "Stop loading this page");
        EXPECT_DOUBLE_EQ(root->progress(), BrowserPage::waitingProgress);
        EXPECT_TRUE(controller->waitNote().get_visible());
        EXPECT_EQ(std::string(controller->waitNote().get_text()), "Preparing content blocking\u2026");
        // The focus on the page says it too, ahead of how to leave it.
        GtkAccessible* page = GTK_ACCESSIBLE(root->webView().widget().gobj());
        const auto described = [&] { return propertyText(page, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION); };
        const std::string held = described();
        const std::size_t after = held.find("\u2026 ");
        const std::string leaving = after == std::string::npos ? held : held.substr(after + 4);
        EXPECT_EQ(described(), "Preparing content blocking\u2026 " + leaving);
        EXPECT_NE(leaving.find("F6 moves to the toolbar"), std::string::npos) << leaving;
        // Showing it again asks nothing more.
        root->loadIfNeeded();
        EXPECT_EQ(blocker.held.size(), 1u);
        shoot(end == End::rulesInPlace ? "chrome-waiting" : "chrome-waiting-again");
        // While the rules compile the line moves with the compile's work,
        // and the note says how long it has been, or that it waits.
        const ContentBlocking::Wait working{true, 0.5, 12, false};
        blocker.tell(working);
        EXPECT_DOUBLE_EQ(root->progress(), BrowserPage::waitProgressFor(working));
        EXPECT_GT(root->progress(), BrowserPage::waitingProgress);
        EXPECT_EQ(std::string(controller->waitNote().get_text()),
                  "Preparing content blocking\u2026\nCompiling the ad and tracker rules: 12 s so far");
        blocker.tell({true, 0.5, 16, true});
        EXPECT_EQ(std::string(controller->waitNote().get_text()),
                  "Preparing content blocking\u2026\nWaiting for the rules\u2019 compiler: 16 s so far");
        // Not the seconds, which change while it is read.
        EXPECT_EQ(described(), "Preparing content blocking\u2026 " + leaving);
        blocker.tell({});

        if (end == End::rulesInPlace) {
            ASSERT_TRUE(loadFinishes(*root, [&] { blocker.release(view); }));
            EXPECT_FALSE(root->waitsForRules());
            EXPECT_FALSE(controller->waitNote().get_visible());
            EXPECT_EQ(root->url(), URL::parse(server.url("/root")));
            ASSERT_TRUE(turnUntil([&] { return !root->isLoading(); }));
            EXPECT_EQ(std::string(chrome.reloadButton().get_tooltip_text()), "Reload this page (Ctrl+R)");
            EXPECT_EQ(server.requests().size(), asked + 1);
            EXPECT_EQ(described(), leaving);
        } else {
            // Stop forgets the held load; the address stays, as a stopped load's does.
            click(chrome.reloadButton());
            EXPECT_FALSE(blocker.holdsLoad(view));
            EXPECT_FALSE(root->waitsForRules());
            EXPECT_FALSE(root->isLoading());
            EXPECT_FALSE(controller->waitNote().get_visible());
            EXPECT_EQ(std::string(chrome.addressField().get_text()), server.url("/root"));
            EXPECT_EQ(std::string(chrome.reloadButton().get_tooltip_text()), "Reload this page (Ctrl+R)");
            EXPECT_EQ(webkit_web_view_get_uri(view), nullptr);
            EXPECT_EQ(described(), leaving);
            // Reload waits again.
            click(chrome.reloadButton());
            EXPECT_TRUE(blocker.holdsLoad(view));
            EXPECT_TRUE(controller->waitNote().get_visible());
            EXPECT_EQ(described(), "Preparing content blocking\u2026 " + leaving);
            EXPECT_EQ(server.requests().size(), asked);
        }
        controller->setPage(nullptr);
        EXPECT_FALSE(controller->waitNote().get_visible());
        root->tearDown();
    }
}

TEST_F(PageViewTest, TypedTextSurvivesALoadAndEscapeShowsTheAddress) {
    server.answer("/other", htmlPage("<title>Other</title><body>other</body>"));
    auto root = rootPage();
    controller->setPage(root);
    ASSERT_TRUE(loadAndWait(*root));
    Gtk::Entry& field = controller->chrome().addressField();
    EXPECT_EQ(std::string(field.get_text()), server.url("/root"));

    field.grab_focus();
    field.set_text("typed text");
    spinUntil([&] { return controller->chrome().isEditing(); });
    ASSERT_TRUE(controller->chrome().isEditing());
    // Progress, title and a new address on their way in leave the field
    // (the same widget) with its text and its focus.
    ASSERT_TRUE(loadFinishes(*root, [&] { root->navigate(*URL::parse(server.url("/other"))); }));
    EXPECT_EQ(&controller->chrome().addressField(), &field);
    EXPECT_EQ(std::string(field.get_text()), "typed text");
    EXPECT_TRUE(controller->chrome().isEditing());
    shoot("chrome-typing");

    // Return with text that is no web address changes nothing.
    field.set_text("javascript:alert(1)");
    g_signal_emit_by_name(field.gobj(), "activate");
    EXPECT_TRUE(controller->chrome().isEditing());
    EXPECT_EQ(root->url(), URL::parse(server.url("/other")));

    // Escape puts the page's address back and gives the page the focus.
    controller->chrome().escapeAddress();
    EXPECT_EQ(std::string(field.get_text()), server.url("/other"));
    EXPECT_TRUE(root->webView().widget().has_focus());
    spinUntil([&] { return !controller->chrome().isEditing(); });
    EXPECT_FALSE(controller->chrome().isEditing());

    // A loopback address typed without a scheme opens over http, its page
    // served (over https it failed as "a secure connection could not be
    // made").
    server.answer("/typed", htmlPage("<title>Typed</title><body>typed</body>"));
    const std::string typed = server.url("/typed").substr(std::string("http://").size());
    field.grab_focus();
    field.set_text("  " + typed + "  ");
    ASSERT_TRUE(loadFinishes(*root, [&] { g_signal_emit_by_name(field.gobj(), "activate"); }));
    EXPECT_FALSE(controller->chrome().isEditing());
    EXPECT_EQ(root->url(), URL::parse("http://" + typed));
    spinUntil([&] { return root->title() == "Typed"; });
    EXPECT_EQ(root->title(), "Typed");
}

TEST_F(PageViewTest, CtrlLFocusesTheAddressFieldOfAPopupTab) {
    auto root = rootPage();
    controller->setPage(root);
    ASSERT_TRUE(loadAndWait(*root));
    auto popup = openPopup(root);
    ASSERT_TRUE(loadAndWait(*popup));
    ASSERT_EQ(controller->displayed(), popup);
    const int rootRequests = root->addressFocusRequest();
    controller->focusAddress();
    EXPECT_EQ(root->addressFocusRequest(), rootRequests);
    EXPECT_EQ(popup->addressFocusRequest(), 1);
    Gtk::Entry& field = controller->chrome().addressField();
    Gtk::Widget* focus = window->get_focus();
    EXPECT_TRUE(focus && (focus == &field || focus->is_ancestor(field)));
    // Once the loop turns, the whole text is selected, again on a second ask.
    for (int ask = 0; ask < 2; ++ask) {
        field.select_region(0, 0);
        if (ask == 1) controller->focusAddress();
        turnUntil([&] {
            int start = 0, end = 0;
            return field.get_selection_bounds(start, end) && end - start == field.get_text_length();
        });
        int start = 0, end = 0;
        EXPECT_TRUE(field.get_selection_bounds(start, end));
        EXPECT_EQ(end - start, field.get_text_length());
    }
}

TEST_F(PageViewTest, TheHoveredLinkShowsAtTheWebAreasBottomLeftCornerWithoutALayout) {
    auto root = rootPage();
    controller->setPage(root);
    ASSERT_TRUE(loadAndWait(*root));
    LinkPreviewView& preview = controller->linkPreview();
    EXPECT_FALSE(preview.showsLink());
    EXPECT_FALSE(preview.get_can_target());
    ASSERT_TRUE(nextFrame(GTK_WIDGET(window->gobj())));
    // It covers the web area and asks for no room of its own.
    graphene_rect_t bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(preview.gobj()), GTK_WIDGET(controller->webArea().gobj()),
                                          &bounds));
    EXPECT_EQ(bounds.size.width, controller->webArea().get_width());
    EXPECT_EQ(bounds.size.height, controller->webArea().get_height());

    // Shown, changed and hidden under a moving pointer: redrawn, never laid
    // out (a layout in the moment of a press lost the click).
    int layouts = 0;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window->gobj()));
    const gulong counting = g_signal_connect_swapped(clock, "layout", G_CALLBACK(+[](int* count) { ++*count; }),
                                                     &layouts);
    // What the load's end changes on the toolbar (its title, its icon, as
    // the page's process sends them) is laid out over the frames after it,
    // late on a loaded machine, and that is not the preview's. A layout the
    // preview asked for would come in every round; the window's own ones
    // end, so one round drawn without any shows the preview asks for none.
    const bool drawnWithoutALayout = iterateUntil([&] {
        if (!nextFrame(GTK_WIDGET(window->gobj()))) return false;
        layouts = 0;
        for (const char* link : {"https://example.org/some/where/", "https://example.org/a/much/longer/address/here",
                                 "", "http://example.org/"}) {
            root->received(std::string("hover"), *link ? std::optional<std::string>(link) : std::nullopt);
            if (!nextFrame(GTK_WIDGET(window->gobj()))) return false;
        }
        return layouts == 0;
    });
    g_signal_handler_disconnect(clock, counting);
    EXPECT_TRUE(drawnWithoutALayout) << "showing a link laid the window out in every round";

    root->received(std::string("hover"), std::string("https://example.org/some/where/"));
    EXPECT_TRUE(preview.showsLink());
    EXPECT_EQ(preview.text(), "example.org/some/where");
    Gdk::Rectangle box = preview.labelBox();
    EXPECT_EQ(box.get_x(), 0);
    EXPECT_EQ(box.get_y() + box.get_height(), controller->webArea().get_height());
    EXPECT_GT(box.get_width(), 0);
    EXPECT_LT(box.get_width(), 200);
    shoot("chrome-link");

    // A long address stops at the cap, or at the web area's width.
    std::string longLink = "https://example.org/";
    for (int part = 0; part < 60; ++part) longLink += "segment/";
    root->received(std::string("hover"), longLink);
    EXPECT_EQ(preview.labelBox().get_width(), LinkPreviewView::maximumWidth);
    window->set_default_size(300, 420);
    spinUntil([&] { return controller->get_width() == 300; });
    ASSERT_TRUE(nextFrame(GTK_WIDGET(window->gobj())));
    EXPECT_LE(preview.labelBox().get_width(), 300);

    root->received(std::string("hover"), std::nullopt);
    EXPECT_FALSE(preview.showsLink());
    EXPECT_EQ(preview.labelBox().get_width(), 0);

    // A navigation leaves the link it came from.
    root->received(std::string("hover"), std::string("https://example.org/"));
    root->navigate(*URL::parse(server.url("/popup")));
    spinUntil([&] { return !preview.showsLink(); });
    EXPECT_FALSE(preview.showsLink());
}

TEST_F(PageViewTest, ASecondHostDoesNotTakeAShownPagesView) {
    auto root = rootPage();
    controller->setPage(root);
    ASSERT_TRUE(loadAndWait(*root));
    {
        BrowserPageViewController second(executor);
        second.setPage(root);
        EXPECT_TRUE(showsIn(*controller, *root));
        EXPECT_FALSE(showsIn(second, *root));
        second.setPage(nullptr);
        EXPECT_TRUE(showsIn(*controller, *root));
    }
    // Its end leaves the view where it is, too.
    EXPECT_TRUE(showsIn(*controller, *root));
    // A page that leaves this host can be shown by another.
    controller->setPage(nullptr);
    EXPECT_EQ(root->webView().widget().get_parent(), nullptr);
    BrowserPageViewController third(executor);
    third.setPage(root);
    EXPECT_TRUE(showsIn(third, *root));
    third.setPage(nullptr);
}

TEST_F(PageViewTest, TheThemeColourTintsTheChromeAndChoosesItsInk) {
    struct Row {
        const char* name;
        const char* colour;
        bool dark;
    } rows[] = {{"dark", "#202040", true}, {"light", "#f0e68c", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = "/themed-";
        path += row.name;
        std::string body = "<meta name=\"theme-color\" content=\"";
        body += row.colour;
        body += "\"><title>Themed</title><body>themed</body>";
        server.answer(path, htmlPage(body));
        URLTarget target;
        target.url = *URL::parse(server.url(path));
        auto page = browser->makePage(ID<Shortcut>::make(), target, BrowsingDefaults::standard(), PlainAppearance::light);
        made.push_back(page);
        controller->setPage(page);
        ASSERT_TRUE(loadAndWait(*page));
        ASSERT_TRUE(spinUntil(
            [&] {
                executor.runPending();
                return page->themeColor().has_value();
            }));
        EXPECT_EQ(controller->chrome().isDarkBar(), row.dark);
        EXPECT_EQ(controller->chrome().has_css_class("dark-bar"), row.dark);
        EXPECT_EQ(controller->chrome().has_css_class("light-bar"), !row.dark);
        page->received(std::string("hover"), server.url("/elsewhere"));
        std::string shot = "chrome-theme-";
        shot += row.name;
        shoot(shot.c_str());
    }

    // A link from the dark page to one with no colour: the theme's own
    // toolbar, not the dark page's.
    server.answer("/uncoloured", htmlPage("<title>Uncoloured</title><body>uncoloured</body>"));
    std::shared_ptr<BrowserPage> page = made.front();
    controller->setPage(page);
    ASSERT_EQ(controller->chrome().isDarkBar(), true);
    ASSERT_TRUE(loadFinishes(*page, [&] { page->navigate(*URL::parse(server.url("/uncoloured"))); }));
    EXPECT_TRUE(spinUntil(
        [&] {
            executor.runPending();
            return !page->themeColor().has_value();
        }));
    EXPECT_EQ(controller->chrome().isDarkBar(), std::nullopt);
    EXPECT_FALSE(controller->chrome().has_css_class("dark-bar"));
    EXPECT_FALSE(controller->chrome().has_css_class("light-bar"));
    shoot("chrome-theme-uncoloured-after-dark");
}

TEST_F(PageViewTest, TheBackMenuListsTheEntriesAndJumpsToOne) {
    server.answer("/other", htmlPage("<title>Other</title><body>other</body>"));
    server.answer("/third", htmlPage("<title></title><body>third</body>"));
    auto root = rootPage();
    controller->setPage(root);
    ASSERT_TRUE(loadAndWait(*root));
    BrowserChromeView& chrome = controller->chrome();
    EXPECT_FALSE(chrome.backButton().get_sensitive());
    chrome.showHistory(true);
    EXPECT_FALSE(chrome.historyMenu(true).get_visible());
    ASSERT_TRUE(loadFinishes(*root, [&] { root->navigate(*URL::parse(server.url("/other"))); }));
    ASSERT_TRUE(loadFinishes(*root, [&] { root->navigate(*URL::parse(server.url("/third"))); }));
    EXPECT_TRUE(chrome.backButton().get_sensitive());

    chrome.showHistory(true);
    Gtk::PopoverMenu& menu = chrome.historyMenu(true);
    EXPECT_TRUE(menu.get_visible());
    auto model = menu.get_menu_model();
    ASSERT_TRUE(model);
    ASSERT_EQ(model->get_n_items(), 2);
    auto label = [&](int item) {
        Glib::VariantBase value = model->get_item_attribute(item, Gio::MenuModel::Attribute::LABEL,
                                                            Glib::VARIANT_TYPE_STRING);
        return std::string(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get());
    };
    EXPECT_EQ(label(0), "Other");
    EXPECT_EQ(label(1), "Root page");
    shoot("chrome-history");

    // The farther entry: two steps back at once.
    ASSERT_TRUE(loadFinishes(*root, [&] {
        chrome.activate_action("chrome.history-to", Glib::Variant<int>::create(1));
    }));
    EXPECT_EQ(root->url(), URL::parse(server.url("/root")));
    menu.popdown();
    // A click on the button goes one step.
    ASSERT_TRUE(loadFinishes(*root, [&] { click(chrome.forwardButton()); }));
    EXPECT_EQ(root->url(), URL::parse(server.url("/other")));
}

TEST_F(PageViewTest, AQuestionCoversTheWebAreaOnceHoweverOftenItsPageWasShown) {
    auto root = rootPage();
    controller->setPage(root);
    ASSERT_TRUE(loadAndWait(*root));
    auto popup = openPopup(root);
    // Back and forth between the tabs: each showing connects the page anew.
    for (int round = 0; round < 3; ++round) {
        controller->select(root);
        controller->select(popup);
    }
    controller->select(root);
    int made = 0;
    controller->dialogView = [&](const std::shared_ptr<BrowserDialog>&) {
        ++made;
        return Gtk::make_managed<Gtk::Label>("question");
    };
    root->setDialog(std::make_shared<BrowserDialog>(BrowserDialog::Alert{}, "Hello", std::nullopt, nullptr));
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(controller->dialogHost().get_visible());
    // It covers the web area, not the chrome.
    ASSERT_TRUE(nextFrame(GTK_WIDGET(window->gobj())));
    EXPECT_EQ(controller->dialogHost().get_height(), controller->webArea().get_height());
    // A question of a page not shown waits until it shows.
    popup->setDialog(std::make_shared<BrowserDialog>(BrowserDialog::Alert{}, "Later", std::nullopt, nullptr));
    EXPECT_EQ(made, 1);
    root->setDialog(nullptr);
    EXPECT_FALSE(controller->dialogHost().get_visible());
    EXPECT_TRUE(root->webView().widget().has_focus());
    controller->select(popup);
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(controller->dialogHost().get_visible());
    popup->setDialog(nullptr);
}

namespace {

struct Answer {
    bool accepted = false;
    std::optional<std::string> text;
    std::optional<std::string> secondary;
    friend bool operator==(const Answer&, const Answer&) = default;
};

} // namespace

TEST_F(PageViewTest, ADialogCardCoversTheWebAreaAndAnswersOnce) {
    auto root = rootPage();
    controller->setPage(root);
    ASSERT_TRUE(loadAndWait(*root));
    int answers = 0;
    root->setDialog(std::make_shared<BrowserDialog>(BrowserDialog::Alert{}, "Hello \u202Eworld", std::nullopt,
                                                    [&](bool, std::optional<std::string>, std::optional<std::string>) {
                                                        ++answers;
                                                    }));
    BrowserDialogView* card = dialogCard();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(nextFrame(GTK_WIDGET(window->gobj())));
    EXPECT_EQ(card->get_height(), controller->webArea().get_height());
    int minimum = 0, natural = 0, baseline = 0;
    card->card().measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, baseline, baseline);
    EXPECT_EQ(minimum, BrowserDialogView::cardWidth);
    EXPECT_GT(controller->chrome().get_height(), 0);
    EXPECT_FALSE(card->secondaryButton().get_parent());
    shoot("dialog-alert");
    click(card->primaryButton());
    click(card->primaryButton());
    EXPECT_TRUE(pressKey(*card, GDK_KEY_Return));
    EXPECT_EQ(answers, 1);
    root->setDialog(nullptr);
}

TEST_F(PageViewTest, ReturnAndEscapeAnswerEachKindOfCardByItsRule) {
    auto root = rootPage();
    controller->setPage(root);
    ASSERT_TRUE(loadAndWait(*root));
    using D = BrowserDialog;
    struct Row {
        const char* name;
        D::Kind kind;
        // "Return", "Escape", "OK" (the primary button), "Cancel" (the
        // secondary one).
        const char* press;
        std::optional<Answer> answer;
    } rows[] = {
        {"alert, Return", D::Alert{}, "Return", Answer{true, "", ""}},
        {"alert, Escape: nothing", D::Alert{}, "Escape", std::nullopt},
        {"confirm, Return", D::Confirm{}, "Return", Answer{true, "", ""}},
        {"confirm, Escape", D::Confirm{}, "Escape", Answer{false, std::nullopt, std::nullopt}},
        {"prompt, Return in its field", D::Prompt{"abc"}, "Return", Answer{true, "abc", std::nullopt}},
        {"prompt, OK", D::Prompt{"abc"}, "OK", Answer{true, "abc", ""}},
        {"prompt, Escape", D::Prompt{"abc"}, "Escape", Answer{false, std::nullopt, std::nullopt}},
        {"certificate, Return refuses", D::Certificate{}, "Return", Answer{false, std::nullopt, std::nullopt}},
        {"certificate, Escape refuses", D::Certificate{}, "Escape", Answer{false, std::nullopt, std::nullopt}},
        {"certificate, Continue", D::Certificate{}, "OK", Answer{true, "", ""}},
        {"permission, Return refuses", D::Permission{}, "Return", Answer{false, std::nullopt, std::nullopt}},
        {"permission, Escape refuses", D::Permission{}, "Escape", Answer{false, std::nullopt, std::nullopt}},
        {"permission, Don't Allow", D::Permission{}, "Cancel", Answer{false, std::nullopt, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<Answer> answered;
        root->setDialog(std::make_shared<BrowserDialog>(
            row.kind, "Question", std::string("A detail"),
            [&](bool accepted, std::optional<std::string> text, std::optional<std::string> secondary) {
                answered = Answer{accepted, std::move(text), std::move(secondary)};
            }));
        BrowserDialogView* card = dialogCard();
        ASSERT_NE(card, nullptr);
        // A card with a field gives it the focus once shown.
        EXPECT_TRUE(turnUntil([&] { return !card->textField().get_parent() || holdsFocus(card->textField()); }));
        const std::string press = row.press;
        if (press == "Return" || press == "Escape") {
            pressKey(*card, press == "Return" ? GDK_KEY_Return : GDK_KEY_Escape);
        } else {
            click(press == "OK" ? card->primaryButton() : card->secondaryButton());
        }
        EXPECT_EQ(answered, row.answer);
        root->setDialog(nullptr);
    }

    // A sign-in: the name field has the focus; Return in the password field
    // sends both, and the password leaves its field.
    std::optional<Answer> answered;
    root->setDialog(std::make_shared<BrowserDialog>(
        D::Credentials{}, "Sign in to 127.0.0.1", std::nullopt,
        [&](bool accepted, std::optional<std::string> text, std::optional<std::string> secondary) {
            answered = Answer{accepted, std::move(text), std::move(secondary)};
        }));
    BrowserDialogView* card = dialogCard();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(turnUntil([&] { return holdsFocus(card->textField()); }));
    shoot("dialog-sign-in");
    card->textField().set_text("ann");
    card->passwordField().set_text("secret");
    card->passwordField().grab_focus();
    EXPECT_TRUE(pressKey(*card, GDK_KEY_Return));
    EXPECT_EQ(answered, (Answer{true, "ann", "secret"}));
    EXPECT_EQ(card->passwordField().get_text(), "");
    root->setDialog(nullptr);
}

TEST_F(PageViewTest, AnAlertOfThePageCompletesOnceAndACertificateCardsEscapeStopsTheLoad) {
    auto root = rootPage();
    controller->setPage(root);
    ASSERT_TRUE(loadAndWait(*root));
    int completions = 0;
    webkit_web_view_evaluate_javascript(
        root->webView().view(), "alert('Hello'); 'went on'", -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer count) {
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            if (value) g_object_unref(value);
            ++*static_cast<int*>(count);
        },
        &completions);
    ASSERT_TRUE(spinUntil([&] { return dialogCard() != nullptr; }));
    // Both clicks of a double click reach the button.
    Gtk::Button& ok = dialogCard()->primaryButton();
    GObject* button = G_OBJECT(g_object_ref(ok.gobj()));
    g_signal_emit_by_name(button, "clicked");
    g_signal_emit_by_name(button, "clicked");
    g_object_unref(button);
    EXPECT_EQ(root->dialog(), nullptr);
    EXPECT_FALSE(controller->dialogHost().get_visible());
    EXPECT_TRUE(spinUntil([&] { return completions > 0; }));
    // A script run after it answers after anything more the first sent.
    EXPECT_EQ(runInPage(root->webView().view(), "'after'"), "after");
    EXPECT_EQ(completions, 1);

    GTlsCertificate* certificate = testCertificate(1);
    ASSERT_TRUE(certificate);
    SiteServer secure(certificate);
    secure.page("/", "Own site");
    URLTarget target;
    target.url = *URL::parse(secure.url("/"));
    auto page = browser->makePage(ID<Shortcut>::make(), target, BrowsingDefaults::standard(), PlainAppearance::light);
    made.push_back(page);
    controller->setPage(page);
    page->loadIfNeeded();
    ASSERT_TRUE(spinUntil([&] { return dialogCard() != nullptr; }, waitLimit));
    shoot("dialog-certificate");
    EXPECT_TRUE(pressKey(*dialogCard(), GDK_KEY_Escape));
    EXPECT_EQ(page->dialog(), nullptr);
    EXPECT_TRUE(spinUntil([&] { return !page->isLoading(); }, waitLimit));
    EXPECT_NE(page->title(), "Own site");
    EXPECT_FALSE(browser->siteTrust()->isTrusted(std::nullopt, certificate, "127.0.0.1"));
    g_object_unref(certificate);
}

TEST_F(PageViewTest, TheFindRowMarksTextThatIsNotOnThePage) {
    server.answer("/words", htmlPage("<title>Words</title><body>Hello there, hello again</body>"));
    URLTarget target;
    target.url = *URL::parse(server.url("/words"));
    auto page = browser->makePage(ID<Shortcut>::make(), target, BrowsingDefaults::standard(), PlainAppearance::light);
    made.push_back(page);
    controller->setPage(page);
    ASSERT_TRUE(loadAndWait(*page));
    BrowserChromeView& chrome = controller->chrome();
    BrowserFindRow& row = chrome.findRow();
    EXPECT_FALSE(chrome.findRowSlot().get_visible());
    // The page as drawn before any search: its text, and the same a frame later.
    std::optional<Pixels> unmarked;
    ASSERT_TRUE(spinUntil([&] {
        std::optional<Pixels> first = webArea();
        EXPECT_TRUE(nextFrame(GTK_WIDGET(window->gobj())));
        unmarked = webArea();
        return first && unmarked && first->bytes == unmarked->bytes &&
               std::any_of(unmarked->bytes.begin(), unmarked->bytes.end(), [](unsigned char byte) { return byte < 128; });
    }));

    page->showFind();
    EXPECT_TRUE(chrome.findRowSlot().get_visible());
    EXPECT_EQ(chromeHeightShown(), 66);
    EXPECT_TRUE(spinUntil([&] { return holdsFocus(row.field()); }));
    row.field().set_text("zebra");
    EXPECT_EQ(page->findText(), "zebra");
    ASSERT_TRUE(spinUntil([&] { return page->findMissed(); }));
    EXPECT_TRUE(row.notFound().get_visible());
    EXPECT_TRUE(row.field().has_css_class("missed"));
    // The typed text itself is drawn in red.
    EXPECT_TRUE(spinUntil([&] { return drawsRed(row.field()); }));
    // And so is the mark beside it.
    EXPECT_TRUE(spinUntil([&] { return drawsRed(row.notFound()); }));
    shoot("find-not-found");
    // The engine's answers, counted after the page has taken each in.
    int found = 0;
    const gulong finding = g_signal_connect_swapped(webkit_web_view_get_find_controller(page->webView().view()),
                                                    "found-text", G_CALLBACK(+[](int* count) { ++*count; }), &found);
    // One character less: the mark goes at once, and the new search finds.
    row.field().set_text("HELLO");
    EXPECT_FALSE(row.notFound().get_visible());
    ASSERT_TRUE(spinUntil([&] { return found == 1; }));
    EXPECT_FALSE(page->findMissed());
    row.field().set_text("");
    EXPECT_FALSE(row.notFound().get_visible());

    // Typed past: the answer to the earlier query, which misses, is not shown.
    bool everMissed = false;
    sigc::connection watch = page->findMissedChanged().connect([&] { everMissed |= page->findMissed(); });
    row.field().set_text("zebra");
    row.field().set_text("hello");
    // The engine answers in order: an answer to the earlier query comes
    // before the later one's.
    ASSERT_TRUE(spinUntil([&] { return found == 2; }));
    EXPECT_FALSE(everMissed);
    watch.disconnect();
    g_signal_handler_disconnect(webkit_web_view_get_find_controller(page->webView().view()), finding);

    // Ended, the search leaves no mark on the page: the web area is drawn
    // as it was before.
    page->hideFind();
    page->showFind();
    row.field().set_text("hello");
    ASSERT_TRUE(spinUntil([&] { return webArea() && webArea()->bytes != unmarked->bytes; }));
    EXPECT_TRUE(pressKey(row.field(), GDK_KEY_Escape));
    EXPECT_TRUE(spinUntil([&] { return webArea() && webArea()->bytes == unmarked->bytes; }));
    EXPECT_FALSE(page->isFinding());
    EXPECT_FALSE(chrome.findRowSlot().get_visible());
    EXPECT_EQ(page->findText(), "hello");
    // Shown again: the last text, which the field keeps.
    page->showFind();
    EXPECT_EQ(row.field().get_text(), "hello");
    click(row.doneButton());
    EXPECT_FALSE(page->isFinding());
}

TEST_F(PageViewTest, TheMoreMenuShowsTheShortcutsRowsAndTheAccountMarkItsAccount) {
    Shortcut shortcut(ID<Shortcut>::make(), "Mail", Target::url(URLTarget{*URL::parse(server.url("/root"))}));
    shortcut.target.urlTarget()->reloadsOnOpen = true;
    std::vector<std::string> changes;
    ShortcutMenu::Context context{.shortcut = shortcut};
    context.browsing = shortcut.target.urlTarget()->resolved(BrowsingDefaults::standard());
    context.sessions = {Session(ID<Session>::make(), "Work"), Session(ID<Session>::make(), "Home")};
    context.onChange = [&](const ShortcutChange&) { changes.push_back("change"); };
    int asked = 0;
    controller->menuRows = [&](ID<Shortcut>) {
        ++asked;
        return ShortcutMenu::rows(context);
    };
    BrowserAccount account{BrowserAccount::Kind::session, context.sessions.front()};
    controller->account = [&](ID<Shortcut>) { return account; };
    auto root = rootPage();
    controller->setPage(root);
    ASSERT_TRUE(loadAndWait(*root));
    BrowserChromeView& chrome = controller->chrome();
    EXPECT_TRUE(chrome.accountMark().get_visible());
    EXPECT_EQ(chrome.accountMark().get_tooltip_text(), "Using the Work session");
    EXPECT_FALSE(chrome.downloadsMark().get_visible());

    chrome.moreMenu().popup();
    EXPECT_EQ(asked, 1);
    shoot("more-menu", chrome.moreMenu().get_popover());
    // Every item of the rows with its check mark, in order.
    std::vector<std::pair<std::string, std::optional<bool>>> expected;
    std::function<void(const std::vector<ShortcutMenu::Row>&)> walkRows = [&](const auto& rows) {
        for (const ShortcutMenu::Row& row : rows) {
            if (row.kind == ShortcutMenu::Row::Kind::item) expected.emplace_back(menuLabel(row.title), row.isOn);
            walkRows(row.children);
        }
    };
    walkRows(ShortcutMenu::filled(ShortcutMenu::rows(context)));
    const auto shown = menuItems(chrome.moreMenu().menu(), chrome.moreMenu().actions());
    // Choosing every row reaches the shortcut's change callback.
    for (const Glib::ustring& name : chrome.moreMenu().actions()->list_actions()) {
        chrome.moreMenu().activate_action(std::string(ChromeMenuButton::actionGroup) + "." + name.raw());
    }
    EXPECT_EQ(shown, expected);
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::pair<std::string, std::optional<bool>>("Reload Every Open", true)),
              shown.end());
    EXPECT_FALSE(changes.empty());
    // On a dark bar the menu keeps the theme's text colour, not the bar's white ink.
    chrome.add_css_class("dark-bar");
    Gdk::RGBA ink = chrome.moreMenu().get_popover()->get_style_context()->get_color();
    EXPECT_LT(ink.get_red() + ink.get_green() + ink.get_blue(), 1.5);
    chrome.remove_css_class("dark-bar");
    chrome.moreMenu().popdown();

    account = BrowserAccount{BrowserAccount::Kind::privateBrowsing, std::nullopt};
    controller->setPage(nullptr);
    controller->setPage(root);
    EXPECT_EQ(chrome.accountMark().get_tooltip_text(), "Private: nothing is kept");
    account = BrowserAccount{};
    controller->setPage(nullptr);
    controller->setPage(root);
    EXPECT_FALSE(chrome.accountMark().get_visible());
}
