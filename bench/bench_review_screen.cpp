// The review screen over a proposal of 10,000 and 60,000 new shortcuts for
// the showing bar, opened as a document: read, decoded and reviewed on the
// inbox's worker and the screen drawn, until the main loop is idle, with the
// longest single turn of the main loop on the way (Cancel included); the
// same proposal as an assistant's call, from its request line; one checkbox
// toggled until the screen has redrawn; the inbox's share of a toggle
// alone; and the resident memory while it shows and after Cancel. Each runs beside the
// anchor, the document decoded alone, from the same run. The goals: 10,000
// shown within 1 s, 60,000 within 5 s, a checkbox within 50 ms, no step of
// the main loop over 100 ms, 100 MB above idle while shown and within 20 MB
// of idle after Cancel. The times are taken quiet and beside other work
// (BusyLoad, a busy thread per processor), side by side in one run. Run
// under xvfb-run: the rows are GTK widgets.
#include "Features/AssistantLink/ToolService.hpp"
#include "Features/Proposals/ProposalInbox.hpp"
#include "Features/Proposals/ProposalReviewView.hpp"
#include "Library/BarIndex.hpp"
#include "Library/SessionIndex.hpp"
#include "Storage/JSONStore.hpp"
#include "Storage/LibraryStore.hpp"
#include "Platform/MainLoopExecutor.hpp"
#include "Support/HeapTuning.hpp"
#include "Support/SerialQueue.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"
#include "Tools/Write/WriteTools.hpp"

#include "BenchDisplay.hpp"
#include "BenchFolder.hpp"
#include "BenchLoop.hpp"
#include "BusyLoad.hpp"

#include <benchmark/benchmark.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

using namespace vellquin;

namespace {
using bench::Folder;
using bench::writeFile;
using Seconds = std::chrono::duration<double>;

// The allocator as the app sets it.
const bool heapTuned = (HeapTuning::apply(), true);

struct ReviewFixture {
    Folder folder;
    // The app's own: each posted task is a turn of the loop of its own.
    MainLoopExecutor executor;
    std::unique_ptr<LibraryStore> store;
    ProposalInbox inbox{executor};
    std::string document;
    // The longest the main thread was busy in one go, since last reset.
    double longestStep = 0;

    explicit ReviewFixture(int entries) {
        Bar home(ID<Bar>::make(), "Home", "library.json");
        writeFile(folder.path / "bars.json", JSONStore<BarIndex>::encode(BarIndex({home}, home.id)));
        writeFile(folder.path / "sessions.json", JSONStore<SessionIndex>::encode(SessionIndex()));
        store = LibraryStore::standard(SupportDirectory(folder.path, false), executor);
        document = pages(entries).encoded();
    }
    // A proposal of n new pages for the showing bar.
    static Proposal pages(int n) {
        std::vector<ProposedShortcut> shortcuts;
        for (int i = 0; i < n; ++i) {
            std::string address = "https://site" + std::to_string(i) + ".example/";
            Shortcut page(ID<Shortcut>::make(), "Page " + std::to_string(i),
                          Target::url(URLTarget{.url = *URL::parse(address)}));
            shortcuts.emplace_back(page, std::nullopt);
        }
        Proposal proposal;
        proposal.source = "An assistant";
        proposal.bars.emplace_back(BarDestination::active(), std::move(shortcuts));
        return proposal;
    }
    // The document opened as the app opens one: read on the worker.
    void open() {
        inbox.presentLater({[bytes = &document] { return Proposal::decode(*bytes); }, "big.vellquin", {}, {}}, *store);
    }
    // Cancel, and the proposal freed on the worker.
    void cancel() {
        inbox.dismiss(inbox.presentation());
        settle();
        inbox.waitForWorker();
    }
    // The loop's turns until it has nothing to do and nothing is being read,
    // each turn timed: a turn is what holds the loop.
    void settle() {
        using Steady = std::chrono::steady_clock;
        const Steady::time_point deadline = Steady::now() + std::chrono::minutes(5);
        for (;;) {
            bench::endIfPast(deadline, "the inbox to settle");
            const bool reading = inbox.reading().has_value();
            if (!g_main_context_pending(nullptr)) {
                if (!reading) return;
                // The loop would sleep here until the worker posts.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            const Steady::time_point start = Steady::now();
            g_main_context_iteration(nullptr, false);
            longestStep = std::max(longestStep, Seconds(Steady::now() - start).count());
        }
    }
};

void collectChecks(Gtk::Widget& root, std::vector<Gtk::CheckButton*>& out) {
    if (auto* check = dynamic_cast<Gtk::CheckButton*>(&root)) out.push_back(check);
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) collectChecks(*child, out);
}

double residentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// The anchor: the document decoded alone.
void BM_ReviewDocumentDecoded(benchmark::State& state) {
    ReviewFixture fixture(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Proposal::decode(fixture.document));
}
BENCHMARK(BM_ReviewDocumentDecoded)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

// Opened to shown: read and reviewed on the worker, the screen drawn and the
// loop idle; stall_ms is the longest step of the main thread meanwhile.
// The second argument: 1 beside other work.
void BM_ReviewDocumentShown(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    ReviewFixture fixture(int(state.range(0)));
    bench::BusyLoad load(state.range(1) != 0);
    Gtk::Window window;
    window.set_default_size(800, 700);
    auto* view = Gtk::make_managed<ProposalReviewView>(fixture.inbox, *fixture.store, fixture.executor, nullptr);
    window.set_child(*view);
    window.present();
    fixture.settle();
    fixture.longestStep = 0;
    for (auto _ : state) {
        fixture.open();
        fixture.settle();
        state.PauseTiming();
        fixture.inbox.dismiss(fixture.inbox.presentation());
        fixture.settle();
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = fixture.longestStep * 1000;
}
BENCHMARK(BM_ReviewDocumentShown)
    ->ArgsProduct({{10000, 60000}, {0, 1}})
    ->ArgNames({"entries", "busy"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One checkbox, from the click to the screen redrawn.
void BM_ReviewCheckboxToggled(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    ReviewFixture fixture(int(state.range(0)));
    Gtk::Window window;
    window.set_default_size(800, 700);
    auto* view = Gtk::make_managed<ProposalReviewView>(fixture.inbox, *fixture.store, fixture.executor, nullptr);
    window.set_child(*view);
    window.present();
    fixture.open();
    fixture.settle();
    fixture.longestStep = 0;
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
    state.counters["stall_ms"] = fixture.longestStep * 1000;
}
BENCHMARK(BM_ReviewCheckboxToggled)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

// The inbox's share of a toggle: the applying tally, without a screen.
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

// An assistant's call wired as the assistant link wires it: the line parsed
// on a thread of its own (the socket gives each connection one), the tool
// run on the main loop, the proposal read and reviewed on the proposals'
// worker and handed to the inbox with its review, the reply written on the
// calls' worker.
struct AssistantCall {
    ReviewFixture& fixture;
    ToolService service;
    SerialQueue worker{"tool calls"};
    SerialQueue proposals{"tool proposals"};
    Lifetime life;
    std::string line;

    explicit AssistantCall(ReviewFixture& f)
        : fixture(f), service(*f.store, [] { return BrowsingDefaults::standard(); }) {
        service.timer = [](Duration, std::function<void()>) {};
        service.offMain = [this](std::function<void()> work, std::function<void()> then) {
            worker.async([work = std::move(work), then = std::move(then), alive = life.token(), this]() mutable {
                work();
                fixture.executor.post(alive, std::move(then));
            });
        };
        service.proposalsOffMain = [this](std::function<void()> work, std::function<void()> then) {
            proposals.async([work = std::move(work), then = std::move(then), alive = life.token(), this]() mutable {
                work();
                fixture.executor.post(alive, std::move(then));
            });
        };
        service.onProposal = [this](ProposalInbox::Reviewed reviewed, ToolService::Decide decide) {
            fixture.inbox.presentReviewed(std::move(reviewed), std::move(decide), *fixture.store);
        };
        line = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"propose","arguments":)" +
               fixture.document + "}}";
    }
    ~AssistantCall() {
        if (connection.joinable()) connection.join();
        worker.sync([] {});
        proposals.sync([] {});
        life.end();
    }

    std::thread connection;

    // From the request line until the inbox has it and the screen shows it.
    void callUntilShown(std::atomic<bool>& answered) {
        if (connection.joinable()) connection.join();
        connection = std::thread([this, &answered, request = line] {
            ToolProtocol::ToolRunner runner = [this](const std::string& name, const ToolProtocol::Arguments& arguments,
                                                     ToolProtocol::Done done) {
                fixture.executor.post(life, [this, name, arguments, done] {
                    ToolProtocol::Done replied = [this, done](ToolProtocol::ToolOutcome outcome) {
                        worker.async([done, outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
                    };
                    service.call(name, arguments, "An assistant", replied);
                });
            };
            // The connection's thread waits for its reply, sends it and lets
            // go; after a large line the socket has the calls' worker hand
            // freed pages back.
            std::promise<ToolProtocol::Reply> replied;
            ToolProtocol::respond(request, "bench", &ToolService::descriptions, runner,
                                  [&replied](ToolProtocol::Reply reply) { replied.set_value(std::move(reply)); });
            replied.get_future().get();
            answered = true;
            worker.async(&HeapTuning::release);
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (fixture.inbox.presentation() == 0 || fixture.inbox.reading()) {
            bench::endIfPast(deadline, "the proposal's review");
            if (!g_main_context_pending(nullptr)) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            g_main_context_iteration(nullptr, false);
            fixture.longestStep = std::max(fixture.longestStep, Seconds(std::chrono::steady_clock::now() - start).count());
        }
        fixture.settle();
    }
    // Cancel, and everything let go on the workers.
    void cancel() {
        fixture.inbox.dismiss(fixture.inbox.presentation());
        fixture.settle();
        proposals.sync([] {});
        worker.sync([] {});
        fixture.inbox.waitForWorker();
        fixture.settle();
        proposals.sync([] {});
        worker.sync([] {});
        if (connection.joinable()) connection.join();
    }
};

// An assistant's proposal of the same size, from its request line to the
// screen showing it.
void BM_ReviewAssistantProposalShown(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    ReviewFixture fixture(int(state.range(0)));
    AssistantCall assistant(fixture);
    bench::BusyLoad load(state.range(1) != 0);
    Gtk::Window window;
    window.set_default_size(800, 700);
    auto* view = Gtk::make_managed<ProposalReviewView>(fixture.inbox, *fixture.store, fixture.executor, nullptr);
    window.set_child(*view);
    window.present();
    fixture.settle();
    fixture.longestStep = 0;
    for (auto _ : state) {
        std::atomic<bool> answered{false};
        assistant.callUntilShown(answered);
        state.PauseTiming();
        assistant.cancel();
        if (!answered) state.SkipWithError("the call was not answered");
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = fixture.longestStep * 1000;
}
// An assistant's call takes at most WriteTools::maxShortcutsPerCall; a document any number.
BENCHMARK(BM_ReviewAssistantProposalShown)
    ->ArgsProduct({{long(WriteTools::maxShortcutsPerCall)}, {0, 1}})
    ->ArgNames({"entries", "busy"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Resident memory over four proposals in a row, each cancelled: MB above
// idle while the last shows and after each Cancel (the largest), as an
// assistant's call or, the anchor, as a document.
void fourCancelled(benchmark::State& state, bool asAssistant) {
    if (!bench::displayReady(state)) return;
    ReviewFixture fixture(int(state.range(0)));
    AssistantCall assistant(fixture);
    Gtk::Window window;
    window.set_default_size(800, 700);
    auto* view = Gtk::make_managed<ProposalReviewView>(fixture.inbox, *fixture.store, fixture.executor, nullptr);
    window.set_child(*view);
    window.present();
    fixture.inbox.present(ReviewFixture::pages(100), std::nullopt, *fixture.store, {});
    fixture.settle();
    fixture.cancel();
    double idle = 0, shown = 0, worst = 0, last = 0;
    for (auto _ : state) {
        idle = residentMB();
        for (int round = 0; round < 4; ++round) {
            if (asAssistant) {
                std::atomic<bool> answered{false};
                assistant.callUntilShown(answered);
                shown = residentMB();
                assistant.cancel();
            } else {
                fixture.open();
                fixture.settle();
                shown = residentMB();
                fixture.cancel();
            }
            last = residentMB();
            worst = std::max(worst, last);
        }
    }
    state.counters["idle_MB"] = idle;
    state.counters["shown_MB_above_idle"] = shown - idle;
    state.counters["cancelled_worst_MB_above_idle"] = worst - idle;
    state.counters["cancelled_last_MB_above_idle"] = last - idle;
    state.counters["stall_ms"] = fixture.longestStep * 1000;
}

void BM_ReviewAssistantResidentMemory(benchmark::State& state) {
    fourCancelled(state, true);
}
BENCHMARK(BM_ReviewAssistantResidentMemory)->Arg(long(WriteTools::maxShortcutsPerCall))->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReviewDocumentFourCancelledMemory(benchmark::State& state) {
    fourCancelled(state, false);
}
BENCHMARK(BM_ReviewDocumentFourCancelledMemory)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Resident memory: idle with the screen up, while the document shows, and
// after Cancel, in MB above idle. Once, and each count in a process of its
// own (bench/run does): what one round leaves would be the next one's idle.
void BM_ReviewResidentMemory(benchmark::State& state) {
    if (!bench::displayReady(state)) return;
    ReviewFixture fixture(int(state.range(0)));
    Gtk::Window window;
    window.set_default_size(800, 700);
    auto* view = Gtk::make_managed<ProposalReviewView>(fixture.inbox, *fixture.store, fixture.executor, nullptr);
    window.set_child(*view);
    window.present();
    // Idle is the screen after it has shown rows once: GTK keeps what it
    // made for the first rows drawn.
    fixture.inbox.present(ReviewFixture::pages(100), std::nullopt, *fixture.store, {});
    fixture.settle();
    fixture.cancel();
    double idle = 0, shown = 0, cancelled = 0;
    for (auto _ : state) {
        idle = residentMB();
        fixture.open();
        fixture.settle();
        shown = residentMB();
        fixture.cancel();
        cancelled = residentMB();
    }
    state.counters["idle_MB"] = idle;
    state.counters["shown_MB_above_idle"] = shown - idle;
    state.counters["cancelled_MB_above_idle"] = cancelled - idle;
}
BENCHMARK(BM_ReviewResidentMemory)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
