// Saves into one JSON file store as fast as it can until it is killed; the
// durability test kills it at random moments and reads what is left.
//
//   store_writer FILE
//
// Each value carries its own check, so a file mixed from two writes or cut
// short is told from a whole one. "ready" goes to standard output once the
// first write is on disk.
#include "Storage/JSONStore.hpp"
#include "support/ThreadExecutor.hpp"

#include <cstdio>
#include <string>
#include <vector>

using namespace vellquin;

namespace {
struct Payload {
    std::int64_t round = 0;
    std::vector<std::string> lines;

    static Payload fromJSON(const JSONReader& reader) {
        return Payload{reader.get<std::int64_t>("round"), reader.get<std::vector<std::string>>("lines")};
    }
    Json toJSON() const { return Json{{"round", round}, {"lines", lines}}; }
};

Payload payload(std::int64_t round) {
    Payload p{round, {}};
    // Between about 20 and 400 kB, so that writes of different lengths
    // follow each other.
    std::size_t count = 200 + static_cast<std::size_t>(round * 7919 % 3800);
    for (std::size_t i = 0; i < count; ++i) p.lines.push_back("round " + std::to_string(round) + " line " + std::to_string(i));
    return p;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_writer FILE\n");
        return 2;
    }
    ThreadExecutor executor;
    JSONStore<Payload> store(argv[1], 0.001, executor);
    for (std::int64_t round = 1;; ++round) {
        store.save(payload(round));
        if (round % 4 == 0) store.flush();
        if (round == 4) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
}
