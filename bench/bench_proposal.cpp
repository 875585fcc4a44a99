// Proposals at scale: decoding, reviewing and applying a 2,000-entry
// proposal against a bar of 20,000 shortcuts, and refusing a document
// nested 10,000 deep.
#include "Proposal/LibrarySnapshot.hpp"
#include "Proposal/Proposal.hpp"
#include "Proposal/ProposalReview.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace vellquin;

namespace {

// One scene is built on first use and shared by const reference among the decode, review and apply
// benchmarks, each of which fetches it before its timed loop, so building it is never measured.
// The scene fills a library, derives a proposal from that library's own shortcuts and encodes it.
// Decoding starts from the encoded text, reviewing from the proposal in memory, and applying from
// a review made ahead of the loop.
Shortcut page(std::string name) {
    return Shortcut(ID<Shortcut>::make(), std::move(name),
                    Target::url(URLTarget{.url = *URL::parse("https://example.org/" + std::to_string(std::rand()))}));
}

struct Scene {
    Library library;
    Proposal proposal;
    std::string document;

    // 4,000 pages and 1,000 groups of 15 at the top level: 20,000 in all.
    // The proposal renames 1,000 of them, adds 600 pages at the top and 200
    // into groups, and removes 200.
    Scene() {
        std::vector<ID<Shortcut>> groups, pages;
        for (int i = 0; i < 4000; ++i) {
            library.shortcuts.push_back(page("Page " + std::to_string(i)));
            pages.push_back(library.shortcuts.back().id);
        }
        // Groups go in after the pages, so indexes 0 to 3999 of the library stay pages, which the
        // renames below rely on.
        for (int g = 0; g < 1000; ++g) {
            std::vector<Shortcut> members;
            for (int m = 0; m < 15; ++m) members.push_back(page("Member " + std::to_string(m)));
            library.shortcuts.emplace_back(ID<Shortcut>::make(), "Group " + std::to_string(g),
                                           Target::group(GroupTarget(std::move(members))));
            groups.push_back(library.shortcuts.back().id);
        }
        ProposedBar bar(BarDestination::active(), {});
        for (int i = 0; i < 1000; ++i) {
            // Every fourth page, indexes 0 to 3996. The removals take i * 4 + 1, so 1 to 797, and
            // no page is both renamed and removed.
            ProposedShortcut changed(library.shortcuts[static_cast<std::size_t>(i * 4)]);
            changed.name += " (renamed)";
            bar.shortcuts.push_back(std::move(changed));
        }
        for (int i = 0; i < 600; ++i) bar.shortcuts.emplace_back(page("New " + std::to_string(i)), Placement::top(i));
        for (int i = 0; i < 200; ++i) {
            // i * 5 runs from 0 to 995, so each new page goes to a different one of the 1,000
            // groups.
            bar.shortcuts.emplace_back(page("In group " + std::to_string(i)),
                                       Placement::inGroup(groups[static_cast<std::size_t>(i * 5)], 3));
        }
        for (int i = 0; i < 200; ++i) bar.removals.push_back(pages[static_cast<std::size_t>(i * 4 + 1)]);
        proposal.bars.push_back(std::move(bar));
        // Encoded last, once the finished bar has been moved in, so the text and the proposal hold
        // the same entries.
        document = proposal.encoded();
    }
};

const Scene& scene() {
    static const Scene s;
    return s;
}

ProposalReview reviewOf(const Scene& s) {
    return s.proposal.review(LibrarySnapshot(s.library, {}), {}, {});
}

} // namespace

static void BM_DecodeProposal(benchmark::State& state) {
    const Scene& s = scene();
    for (auto _ : state) benchmark::DoNotOptimize(Proposal::decode(s.document));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.document.size()));
}
BENCHMARK(BM_DecodeProposal)->Unit(benchmark::kMillisecond);

static void BM_ReviewProposal(benchmark::State& state) {
    const Scene& s = scene();
    for (auto _ : state) benchmark::DoNotOptimize(reviewOf(s));
}
BENCHMARK(BM_ReviewProposal)->Unit(benchmark::kMillisecond);

static void BM_ApplyBarReview(benchmark::State& state) {
    const Scene& s = scene();
    // Copied out of the temporary review, so it outlives it; at(0) is the scene's single bar.
    BarReview review = reviewOf(s).bars.at(0);
    for (auto _ : state) {
        state.PauseTiming();
        // Applying writes to the library, so each pass gets a fresh copy, made while the clock is
        // stopped.
        Library library = s.library;
        state.ResumeTiming();
        if (!review.apply(library).empty()) state.SkipWithError("an item was not written");
        benchmark::DoNotOptimize(library);
    }
}
BENCHMARK(BM_ApplyBarReview)->Unit(benchmark::kMillisecond);

// Refused by the depth cap before anything is parsed.
static void BM_RefuseDeepDocument(benchmark::State& state) {
    // The brackets balance, so the text is well formed and 10,000 levels deep.
    std::string deep = std::string(10000, '[') + std::string(10000, ']');
    for (auto _ : state) {
        try {
            // Only a DecodingError counts as the refusal; returning normally fails the run.
            Proposal::decode(deep);
            state.SkipWithError("a 10,000-deep document was read");
        } catch (const DecodingError&) {
        }
    }
}
BENCHMARK(BM_RefuseDeepDocument)->Unit(benchmark::kMicrosecond);
