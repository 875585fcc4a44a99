// The review screen over a proposal of 1,000 new shortcuts for the showing
// bar: the review and the whole screen drawn from it, and one checkbox
// toggled (the inbox reviews again and the screen is drawn anew), and the
// inbox's share of that alone. Run under
// xvfb-run: the rows are GTK widgets.
#include "Features/Proposals/ProposalInbox.hpp"
#include "Features/Proposals/ProposalReviewView.hpp"
#include "Library/BarIndex.hpp"
#include "Library/SessionIndex.hpp"
#include "Storage/JSONStore.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/ManualExecutor.hpp"

#include "BenchDisplay.hpp"
#include "BenchFolder.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/init.h>
#include <gtk/gtk.h>

using namespace vellquin;

namespace {
using bench::Folder;
using bench::writeFile;

struct ReviewFixture {
    Folder folder;
    ManualExecutor executor;
    std::unique_ptr<LibraryStore> store;
    ProposalInbox inbox;
    Proposal proposal;

    explicit ReviewFixture(int entries) {
        Bar home(ID<Bar>::make(), "Home", "library.json");
        writeFile(folder.path / "bars.json", JSONStore<BarIndex>::encode(BarIndex({home}, home.id)));
        writeFile(folder.path / "sessions.json", JSONStore<SessionIndex>::encode(SessionIndex()));
        store = LibraryStore::standard(SupportDirectory(folder.path, false), executor);
        std::vector<ProposedShortcut> shortcuts;
        for (int i = 0; i < entries; ++i) {
            std::string address = "https://site" + std::to_string(i) + ".example/";
            Shortcut page(ID<Shortcut>::make(), "Page " + std::to_string(i),
                          Target::url(URLTarget{.url = *URL::parse(address)}));
            shortcuts.emplace_back(page, std::nullopt);
        }
        proposal.bars.emplace_back(BarDestination::active(), std::move(shortcuts));
    }
};

void BM_ReviewPresentedAndDrawn(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    ReviewFixture fixture(int(state.range(0)));
    ProposalReviewView view(fixture.inbox, *fixture.store, nullptr);
    for (auto _ : state) {
        fixture.inbox.present(fixture.proposal, std::nullopt, *fixture.store, {});
        view.redraw();
    }
}
BENCHMARK(BM_ReviewPresentedAndDrawn)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ReviewCheckboxToggled(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    ReviewFixture fixture(int(state.range(0)));
    ProposalReviewView view(fixture.inbox, *fixture.store, nullptr);
    fixture.inbox.present(fixture.proposal, std::nullopt, *fixture.store, {});
    view.redraw();
    const ProposalEntry entry = ProposalEntry::shortcut(fixture.proposal.bars[0].shortcuts[500].id);
    bool leave = true;
    for (auto _ : state) {
        fixture.inbox.setLeftOut(entry, leave, *fixture.store);
        view.redraw();
        leave = !leave;
    }
}
BENCHMARK(BM_ReviewCheckboxToggled)->Arg(1000)->Unit(benchmark::kMillisecond);

// The inbox's share of a toggle: the review again, without a screen.
void BM_ReviewCheckboxToggledInboxOnly(benchmark::State& state) {
    ReviewFixture fixture(int(state.range(0)));
    fixture.inbox.present(fixture.proposal, std::nullopt, *fixture.store, {});
    const ProposalEntry entry = ProposalEntry::shortcut(fixture.proposal.bars[0].shortcuts[500].id);
    bool leave = true;
    for (auto _ : state) {
        fixture.inbox.setLeftOut(entry, leave, *fixture.store);
        leave = !leave;
    }
}
BENCHMARK(BM_ReviewCheckboxToggledInboxOnly)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
