// The shortcut editor's form redrawn for one keystroke in the address
// field: the character reaches the draft, the draft adopts the address, and
// every row of the form is worked out and brought up to date. For a web
// link, and for a link filled from a template with the copied text in
// hand. Run under xvfb-run: the form is GTK widgets.
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Icons/SymbolRegistry.hpp"
#include "Features/Library/ShortcutEditorView.hpp"
#include "Features/Opening/AppLinkResolver.hpp"
#include "Features/Opening/SlackWorkspaceStore.hpp"
#include "Links/DeepLinkTemplates.hpp"
#include "Storage/PreferencesFile.hpp"
#include "Support/ManualExecutor.hpp"

#include "BenchFolder.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/init.h>
#include <gtk/gtk.h>

using namespace vellquin;

namespace {

bool editorDisplayReady(benchmark::State& state) {
    static const bool display = [] {
        if (!gtk_init_check()) return false;
        Gtk::init_gtkmm_internals();
        return true;
    }();
    if (!display) state.SkipWithError("no display");
    return display;
}

struct EditorFixture {
    bench::Folder folder;
    ManualExecutor executor;
    PreferencesFile preferences{folder.path / "settings.json", executor};
    SlackWorkspaceStore slack{preferences};
    AppLinkResolver resolver{slack, AppLinks::everyAppInstalled};
    IconRenderer icons;
    ShortcutDraft draft;
    ShortcutEditorView view;

    explicit EditorFixture(std::optional<DeepLinkTemplate> linkTemplate)
        : draft(Shortcut(ID<Shortcut>::make(), "", Target::url(URLTarget(*URL::parse("https://")))), true,
                &SymbolRegistry::contains),
          view(prepared(draft, resolver, std::move(linkTemplate)),
               {icons, resolver, executor, [] { return BrowsingDefaults::standard(); }, &PageTitle::fetch, {}},
               {{}, [] {}, true, {}}) {}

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
    const std::string longer = address + "x";
    bool odd = false;
    for (auto _ : state) {
        fixture.view.addressField().set_text(odd ? longer : address);
        odd = !odd;
    }
}

void BM_KeystrokeInAWebAddress(benchmark::State& state) {
    if (!editorDisplayReady(state)) return;
    EditorFixture fixture(std::nullopt);
    typeInTurn(state, fixture, "https://www.example.org/docs/getting-started");
}
BENCHMARK(BM_KeystrokeInAWebAddress);

void BM_KeystrokeInATemplatesLink(benchmark::State& state) {
    if (!editorDisplayReady(state)) return;
    std::optional<DeepLinkTemplate> zoom;
    for (const DeepLinkTemplate& t : DeepLinkTemplates::all())
        if (t.appName == "Zoom") zoom = t;
    EditorFixture fixture(zoom);
    Gdk::Display::get_default()->get_clipboard()->set_text("https://zoom.us/j/123456789");
    while (g_main_context_iteration(nullptr, false)) {
    }
    typeInTurn(state, fixture, "zoommtg://zoom.us/join?confno=12345678");
}
BENCHMARK(BM_KeystrokeInATemplatesLink);

} // namespace
