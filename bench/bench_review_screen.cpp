// The review screen over a proposal of 10,000 and 60,000 new shortcuts for
// the showing bar, opened as a document: decoding, reviewing and the screen
// drawn until the main loop is idle; one checkbox toggled until the screen
// has redrawn; and the inbox's share of a toggle alone. Each runs beside
// the anchor, the document decoded alone, from the same run. The goals:
// 10,000 shown within 1 s, 60,000 within 5 s, a checkbox within 50 ms.
// Run under xvfb-run: the rows are GTK widgets.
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
#include <gtkmm/checkbutton.h>
#include <gtkmm/window.h>

using namespace vellquin;

namespace {
using bench::Folder;
using bench::writeFile;

struct ReviewFixture {
    Folder folder;
    ManualExecutor executor;
    std::unique_ptr<LibraryStore> store;
    ProposalInbox inbox;
    std::string document;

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
        Proposal proposal;
        proposal.source = "An assistant";
        proposal.bars.emplace_back(BarDestination::active(), std::move(shortcuts));
        document = proposal.encoded();
    }
    // The executor's turns and GTK's, until neither has work.
    void settle() {
        for (;;) {
            bool busy = executor.runPending() > 0;
            while (g_main_context_pending(nullptr)) {
                g_main_context_iteration(nullptr, false);
                busy = true;
            }
            if (!busy) return;
        }
    }
};

void collectChecks(Gtk::Widget& root, std::vector<Gtk::CheckButton*>& out) {
    if (auto* check = dynamic_cast<Gtk::CheckButton*>(&root)) out.push_back(check);
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) collectChecks(*child, out);
}

// The anchor: the document decoded alone.
void BM_ReviewDocumentDecoded(benchmark::State& state) {
    ReviewFixture fixture(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Proposal::decode(fixture.document));
}
BENCHMARK(BM_ReviewDocumentDecoded)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

// Opened to shown: decoded, reviewed, the screen drawn and the loop idle.
void BM_ReviewDocumentShown(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    ReviewFixture fixture(int(state.range(0)));
    Gtk::Window window;
    window.set_default_size(800, 700);
    auto* view = Gtk::make_managed<ProposalReviewView>(fixture.inbox, *fixture.store, fixture.executor, nullptr);
    window.set_child(*view);
    window.present();
    fixture.settle();
    for (auto _ : state) {
        fixture.inbox.present(Proposal::decode(fixture.document), "big.vellquin", *fixture.store, {});
        fixture.settle();
        state.PauseTiming();
        fixture.inbox.dismiss(fixture.inbox.presentation());
        fixture.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReviewDocumentShown)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One checkbox, from the click to the screen redrawn.
void BM_ReviewCheckboxToggled(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    ReviewFixture fixture(int(state.range(0)));
    Gtk::Window window;
    window.set_default_size(800, 700);
    auto* view = Gtk::make_managed<ProposalReviewView>(fixture.inbox, *fixture.store, fixture.executor, nullptr);
    window.set_child(*view);
    window.present();
    fixture.inbox.present(Proposal::decode(fixture.document), "big.vellquin", *fixture.store, {});
    fixture.settle();
    bool on = false;
    for (auto _ : state) {
        std::vector<Gtk::CheckButton*> checks;
        collectChecks(*view, checks);
        if (checks.size() < 4) {
            state.SkipWithError("no checkboxes shown");
            return;
        }
        checks[3]->set_active(on);
        fixture.settle();
        on = !on;
    }
}
BENCHMARK(BM_ReviewCheckboxToggled)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

// The inbox's share of a toggle: the applying review again, without a screen.
void BM_ReviewCheckboxToggledInboxOnly(benchmark::State& state) {
    ReviewFixture fixture(int(state.range(0)));
    Proposal proposal = Proposal::decode(fixture.document);
    const ProposalEntry entry = ProposalEntry::shortcut(proposal.bars[0].shortcuts[500].id);
    fixture.inbox.present(std::move(proposal), std::nullopt, *fixture.store, {});
    bool leave = true;
    for (auto _ : state) {
        fixture.inbox.setLeftOut(entry, leave, *fixture.store);
        leave = !leave;
    }
}
BENCHMARK(BM_ReviewCheckboxToggledInboxOnly)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

} // namespace
