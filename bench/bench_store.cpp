// The JSON file store with the real clock: how many writes a stream of edits
// costs, and what one atomic write of a large file costs.
#include "Storage/AtomicFile.hpp"
#include "Storage/JSONStore.hpp"
#include "support/ThreadExecutor.hpp"

#include "BenchFolder.hpp"

#include <benchmark/benchmark.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace vellquin;
namespace fs = std::filesystem;

namespace {
using bench::Folder;

struct Document {
    std::string text;
    static Document fromJSON(const JSONReader& reader) { return {reader.get<std::string>("text")}; }
    Json toJSON() const { return Json{{"text", text}}; }
};

// Counts the temporary files made in a folder: one per atomic write. (The
// renames all carry the same name, and inotify merges equal events.)
class WriteCounter {
public:
    explicit WriteCounter(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK)) {
        inotify_add_watch(fd_, folder.c_str(), IN_CREATE);
    }
    ~WriteCounter() { ::close(fd_); }
    int count() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                ++count_;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count_;
    }

private:
    int fd_;
    int count_ = 0;
};
} // namespace

// Edits arrive at range(0) per second for two seconds; the store's delay is
// 0.4 s. Writes per second should stay near 2.5 however fast the edits come.
static void BM_EditsWithTheAppDelay(benchmark::State& state) {
    const int perSecond = static_cast<int>(state.range(0));
    Folder folder;
    ThreadExecutor executor;
    int writes = 0;
    int edits = 0;
    for (auto _ : state) {
        WriteCounter counter(folder.path);
        JSONStore<Document> store(folder.path / "library.json", 0.4, executor);
        auto start = Clock::now();
        for (int i = 0; i < perSecond * 2; ++i) {
            store.save(Document{std::string(20000, 'a' + static_cast<char>(i % 26))});
            ++edits;
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000 / perSecond) * (i + 1));
        }
        store.flush();
        writes += counter.count();
    }
    state.counters["edits/s"] = benchmark::Counter(edits, benchmark::Counter::kIsRate);
    state.counters["writes/s"] = benchmark::Counter(writes, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EditsWithTheAppDelay)->Arg(3)->Arg(9)->Arg(60)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// One atomic write of 1 MB: temporary file, fsync, rename, fsync of the folder.
static void BM_AtomicWriteOf1MB(benchmark::State& state) {
    Folder folder;
    std::string bytes(1 << 20, 'x');
    for (auto _ : state) {
        if (AtomicFile::write(folder.path / "library.json", bytes)) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_AtomicWriteOf1MB)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same through the store: encoding, handing to the worker, waiting.
static void BM_SaveAndFlushOf1MB(benchmark::State& state) {
    Folder folder;
    ThreadExecutor executor;
    JSONStore<Document> store(folder.path / "library.json", 0.4, executor);
    Document document{std::string(1 << 20, 'x')};
    for (auto _ : state) {
        store.save(document);
        store.flush();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.text.size()));
}
BENCHMARK(BM_SaveAndFlushOf1MB)->UseRealTime()->Unit(benchmark::kMillisecond);
