// What the shortcut editor asks its draft on every redraw: the shortcut that
// would be saved, the app's claim on the link and the open mode in force,
// read against the full template catalogue; and one typed character, which
// adopts the address anew.
#include "UI/SymbolRegistry.hpp"
#include "Features/Editor/ShortcutDraft.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Library/ResolvedBrowsing.hpp"
#include "Links/DeepLinkTemplates.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace vellquin;

namespace {

struct Case {
    const char* name;
    const char* address;
    const char* templateAddress = nullptr;
};

// A web page, a web link an app takes, one waiting for the chat
// workspaces, a filled template and a template still open.
const Case cases[] = {
    {"web page", "https://example.org/some/page"},
    {"app link", "https://zoom.us/j/123456789"},
    {"pending", "https://acme.slack.com/archives/C0123456"},
    {"template", "slack://channel?team=T0ACME&id=C0123456"},
    {"open template", "", "x-apple.systempreferences:com.apple.{pane}"},
};
// The cases with an address to type into.
constexpr long typedCases = 4;

std::unique_ptr<ShortcutDraft> draftFor(const Case& row) {
    URLTarget link;
    link.url = *URL::parse("https://");
    auto draft = std::make_unique<ShortcutDraft>(Shortcut(ID<Shortcut>::make(), "", Target::url(link)), true,
                                                 &SymbolRegistry::contains);
    if (row.templateAddress) {
        for (const DeepLinkTemplate& candidate : DeepLinkTemplates::all())
            if (candidate.address == row.templateAddress) draft->setLinkTemplate(candidate);
    }
    draft->setAddress(row.address);
    return draft;
}

// One redraw's questions.
OpenMode rebuild(const ShortcutDraft& draft, const BrowsingDefaults& defaults) {
    Shortcut finished = draft.finished();
    benchmark::DoNotOptimize(draft.appLink());
    benchmark::DoNotOptimize(draft.pendingRequirement());
    benchmark::DoNotOptimize(draft.isWebLink());
    const URLTarget* link = finished.target.urlTarget();
    return link ? link->resolved(defaults).openMode : OpenMode::system;
}

} // namespace

static void BM_DraftRebuild(benchmark::State& state) {
    const Case& row = cases[state.range(0)];
    state.SetLabel(row.name);
    auto draft = draftFor(row);
    const BrowsingDefaults& defaults = BrowsingDefaults::standard();
    for (auto _ : state) benchmark::DoNotOptimize(rebuild(*draft, defaults));
}
BENCHMARK(BM_DraftRebuild)->DenseRange(0, std::size(cases) - 1)->Unit(benchmark::kMicrosecond);

// One character typed into the address field, then the redraw.
static void BM_DraftTypedCharacter(benchmark::State& state) {
    const Case& row = cases[state.range(0)];
    state.SetLabel(row.name);
    auto draft = draftFor(row);
    const std::string typed = std::string(row.address) + "x";
    const BrowsingDefaults& defaults = BrowsingDefaults::standard();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        draft->setAddress(longer ? typed : row.address);
        benchmark::DoNotOptimize(rebuild(*draft, defaults));
    }
}
BENCHMARK(BM_DraftTypedCharacter)->DenseRange(0, typedCases - 1)->Unit(benchmark::kMicrosecond);
