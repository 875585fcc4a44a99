// Normalising typed addresses and matching them against the app-link table,
// over 10,000 mixed addresses.
#include "Links/AppLinks.hpp"
#include "Links/WebAddress.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace vellquin;

namespace {

std::vector<std::string> mixedAddresses(int count) {
    const char* const patterns[] = {
        "https://acme.slack.com/archives/C%07d",
        "app.slack.com/client/T0ACME/C%07d",
        "https://wa.me/4477009%05d?text=See%%20you",
        "www.figma.com/design/Key%d/Title?node-id=1-2",
        "https://us02web.zoom.us/j/85%09d?pwd=abc",
        "open.spotify.com/intl-de/track/id%d",
        "t.me/channel_%d",
        "https://www.notion.so/Page-%d?pvs=4",
        "teams.microsoft.com/l/chat/0/0?users=a%d@example.com",
        "https://discord.com/channels/%d/456",
        "  example.com/page/%d \n",
        "localhost:%d",
        "word%d",
        "mailto:someone%d@example.com",
    };
    std::vector<std::string> out;
    char buffer[128];
    for (int i = 0; i < count; ++i) {
        // The pattern is itself the format string, so each must take exactly one int and write a
        // literal percent sign as %%. The index also becomes the localhost port, which stays below
        // 65,536 for the 10,000 addresses used here.
        std::snprintf(buffer, sizeof buffer, patterns[i % std::size(patterns)], i);
        out.emplace_back(buffer);
    }
    return out;
}

} // namespace

static void BM_NormalizeAndMatch(benchmark::State& state) {
    const std::vector<std::string> addresses = mixedAddresses(static_cast<int>(state.range(0)));
    // T0ACME and acme also occur in the two Slack patterns, as the client path's first part and
    // the subdomain.
    const AppLinks::Hints hints{{{"T0ACME", "Acme", "acme"}}};
    for (auto _ : state) {
        int links = 0;
        for (const std::string& typed : addresses) {
            auto url = WebAddress::normalize(typed);
            // An address that does not normalise skips matching but still counts as an item
            // processed below.
            if (!url) continue;
            if (auto matched = AppLinks::match(*url, hints)) links += matched->match.linkURL() != nullptr;
        }
        // Using the total keeps the optimiser from discarding the matching work.
        benchmark::DoNotOptimize(links);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * addresses.size()));
}
BENCHMARK(BM_NormalizeAndMatch)->Arg(10000)->Unit(benchmark::kMillisecond);
