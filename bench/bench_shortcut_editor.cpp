// The shortcut editor's form redrawn for one keystroke in the address
// field: the character reaches the draft, the draft adopts the address, and
// every row of the form is worked out and brought up to date. For a web
// link, and for a link filled from a template with the copied text in
// hand. And the form opened on a web link with its link section and
// browsing rows, 12 browsers, 20 accounts and 15 apps that open files
// installed (the catalogues are asked once per opening). Run under
// xvfb-run: the form is GTK widgets.
#include "Features/Editor/BrowsingRows.hpp"
#include "Features/Editor/LinkSection.hpp"
#include "Features/Editor/OpenWithPicker.hpp"
#include "Features/Editor/ShortcutEditorView.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Opening/AppLinkResolver.hpp"
#include "Features/Opening/BrowserCatalog.hpp"
#include "Features/Opening/SlackWorkspaceStore.hpp"
#include "Links/DeepLinkTemplates.hpp"
#include "Storage/PreferencesFile.hpp"
#include "support/ManualExecutor.hpp"
#include "UI/SymbolRegistry.hpp"

#include "BenchDisplay.hpp"
#include "BenchFolder.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/init.h>
#include <gtk/gtk.h>

using namespace vellquin;

namespace {

// Members are built in the order declared and torn down in reverse. Each one takes only what
// stands above it: the slack store needs the preferences, the resolver needs the store, and the
// view needs all of them, so it stays last and goes first.
struct EditorFixture {
    bench::Folder folder;
    ManualExecutor executor;
    PreferencesFile preferences{folder.path / "settings.json", executor};
    SlackWorkspaceStore slack{preferences};
    AppLinkResolver resolver{slack, AppLinks::everyAppInstalled};
    IconRenderer icons;
    ShortcutDraft draft;
    ShortcutEditorView view;

    // The draft goes through prepared() on its way into the view's constructor, so the form is
    // laid out from a draft that already has its claims, template and address.
    explicit EditorFixture(std::optional<DeepLinkTemplate> linkTemplate)
        : draft(Shortcut(ID<Shortcut>::make(), "", Target::url(URLTarget{*URL::parse("https://")})), true,
                &SymbolRegistry::contains),
          view(prepared(draft, resolver, std::move(linkTemplate)),
               {icons, resolver, executor, [] { return BrowsingDefaults::standard(); }, PageTitle::fetcher(std::make_shared<PageTitle>()), {}},
               {{}, [] {}, true, {}}) {}

    // Runs while the fixture is still being initialised: the draft and resolver exist, the view
    // does not. It is static, so it can't reach the view by mistake, and it returns the draft it
    // was given, not a copy, so the view and the fixture share one.
    static ShortcutDraft& prepared(ShortcutDraft& draft, AppLinkResolver& resolver,
                                   std::optional<DeepLinkTemplate> linkTemplate) {
        draft.setAppClaim(resolver.claims());
        draft.setLinkTemplate(std::move(linkTemplate));
        draft.setAddress("");
        return draft;
    }
};

// Two addresses a keystroke apart, typed in turn.
void typeInTurn(benchmark::State& state, EditorFixture& fixture, const std::string& address) {
    // Joined ahead of the loop to keep the string building out of the timing.
    const std::string longer = address + "x";
    bool odd = false;
    for (auto _ : state) {
        // The first pass sets the address as given, the second adds the "x", the third takes it
        // off again, so from the second pass on the text differs by one character. Nothing here
        // turns the main loop: only the work done before set_text returns is timed.
        fixture.view.addressField().set_text(odd ? longer : address);
        odd = !odd;
    }
}

void BM_KeystrokeInAWebAddress(benchmark::State& state) {
    // Checked before the fixture is made, since its view is a GTK widget and needs a display.
    if (!bench::displayReady(state)) return;
    EditorFixture fixture(std::nullopt);
    typeInTurn(state, fixture, "https://www.example.org/docs/getting-started");
}
BENCHMARK(BM_KeystrokeInAWebAddress);

void BM_KeystrokeInATemplatesLink(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    // Stays empty if the catalogue has no such entry; with several, the last one wins.
    std::optional<DeepLinkTemplate> zoom;
    for (const DeepLinkTemplate& t : DeepLinkTemplates::all())
        if (t.appName == "Zoom") zoom = t;
    EditorFixture fixture(zoom);
    Gdk::Display::get_default()->get_clipboard()->set_text("https://zoom.us/j/123456789");
    // Runs whatever is ready without blocking and stops at the first turn that finds nothing.
    // typeInTurn never turns the loop, so events queued by the clipboard change have to be handled
    // here.
    while (g_main_context_iteration(nullptr, false)) {
    }
    typeInTurn(state, fixture, "zoommtg://zoom.us/join?confno=12345678");
}
BENCHMARK(BM_KeystrokeInATemplatesLink);

// A fixed set of apps that counts the lookups.
class BenchApps : public WorkspaceApps {
public:
    // Fills two lists in step: paths[i] and ids[i] are the same app, which both lookups between
    // them rely on. The 27 are 12 browsers (0 to 11) and 15 apps that open files (12 to 26).
    BenchApps() {
        for (int i = 0; i < 27; ++i) {
            std::string id = "app" + std::to_string(i) + ".desktop";
            paths.push_back("/apps/" + id);
            ids.push_back(id);
        }
    }
    std::optional<std::string> urlForApplication(const URL&) override {
        ++asks;
        return paths[0];
    }
    std::vector<std::string> urlsForApplications(const URL& toOpen) override {
        ++asks;
        // The browser catalogue's probe address gets the first 12 apps; any other address gets the
        // remaining 15, so the two groups never overlap.
        if (toOpen == BrowserCatalog::probe()) return {paths.begin(), paths.begin() + 12};
        return {paths.begin() + 12, paths.end()};
    }
    std::optional<std::string> urlForApplication(const std::string& id) override {
        ++asks;
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id) return paths[i];
        return std::nullopt;
    }
    std::optional<std::string> desktopID(const std::string& path) override {
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (paths[i] == path) return ids[i];
        return std::nullopt;
    }
    // Drops the six characters of "/apps/": "/apps/app3.desktop" becomes "App app3.desktop". A
    // path shorter than six characters would make substr throw.
    std::string appName(const std::string& path) override { return "App " + path.substr(6); }

    std::vector<std::string> paths;
    std::vector<std::string> ids;
    // Raised by the three lookups that find apps, not by desktopID or appName.
    long asks = 0;
};

void BM_OpenAWebLinkWithItsParts(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    bench::Folder folder;
    ManualExecutor executor;
    PreferencesFile preferences{folder.path / "settings.json", executor};
    SlackWorkspaceStore slack{preferences};
    AppLinkResolver resolver{slack, AppLinks::everyAppInstalled};
    IconRenderer icons;
    BenchApps apps;
    BookmarkAccess bookmarks{Bytes(32, 7)};
    ShortcutEditorView::Inputs inputs{{}, [] {}, true, [](auto) {}};
    for (int i = 0; i < 20; ++i) inputs.sessions.emplace_back(ID<Session>::make(), "Account " + std::to_string(i));
    ShortcutEditorView::Parts parts;
    // The chooser passed here reports at once that nothing was picked, so no dialog opens. The
    // lambda holds apps by reference, so apps must outlive every form.
    parts.linkSection = [&](ShortcutEditorView& form) {
        return Gtk::make_managed<LinkSection>(form, apps, [](Gtk::Window*, auto done) { done(std::nullopt); });
    };
    parts.openWithPicker = [&](ShortcutEditorView& form) {
        return Gtk::make_managed<OpenWithPicker>(form.draft(), bookmarks, apps, [](Gtk::Window*, auto done) { done(std::nullopt); });
    };
    parts.browsingRows = [](ShortcutEditorView& form) { return Gtk::make_managed<BrowsingRows>(form); };
    const Shortcut link(ID<Shortcut>::make(), "Mail", Target::url(URLTarget{*URL::parse("https://mail.example.org")}));
    long opened = 0;
    for (auto _ : state) {
        // Draft and view are made anew in each pass and destroyed at its end, so the time covers
        // closing the form as well as opening it.
        ShortcutDraft draft(link, false, &SymbolRegistry::contains);
        ShortcutEditorView view(draft,
                                {icons, resolver, executor, [] { return BrowsingDefaults::standard(); },
                                 PageTitle::fetcher(std::make_shared<PageTitle>()), {}},
                                inputs, parts);
        benchmark::DoNotOptimize(view.shownTexts());
        ++opened;
    }
    // The count runs on across passes, so this is an average: 30 asks in 10 openings give 3. With
    // no pass run it is 0 rather than a division by zero.
    state.counters["catalogue asks per opening"] = opened ? double(apps.asks) / double(opened) : 0;
}
BENCHMARK(BM_OpenAWebLinkWithItsParts);

} // namespace
