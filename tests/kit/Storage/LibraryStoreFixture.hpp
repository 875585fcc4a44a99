#pragma once
// A support folder in a temporary folder, a fake clock, the store's log
// lines, and small readers of what the store wrote.

#include "Storage/LibraryFiles.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/Log.hpp"
#include "support/ManualExecutor.hpp"

#include "ReadErrors.hpp"
#include "TemporaryFolder.hpp"
#include "kit/Library/TreeHelpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace vellquin::testing {

class LibraryStoreTest : public ::testing::Test {
public:
    using Kind = LibraryStore::LoadState::Kind;

    void SetUp() override {
        std::filesystem::create_directory(support);
        Log::setSink([this](const Log::Line& line) {
            std::lock_guard lock(logMutex_);
            logged_.push_back(line.message);
        });
    }
    void TearDown() override { Log::setSink(nullptr); }

    SupportDirectory directory() const { return SupportDirectory(support, false); }
    std::unique_ptr<LibraryStore> makeStore() { return LibraryStore::standard(directory(), executor); }

    // Moves the fake clock in small steps, letting each write that falls due
    // finish before the clock moves on, as the real clock would.
    void advance(LibraryStore& store, double secondsToGo) {
        const Duration step = std::chrono::milliseconds(50);
        for (Duration left = seconds(secondsToGo); left > Duration::zero(); left -= step) {
            executor.advance(std::min(step, left));
            store.waitForWrites();
        }
    }

    std::vector<std::string> log() {
        std::lock_guard lock(logMutex_);
        return logged_;
    }
    void clearLog() {
        std::lock_guard lock(logMutex_);
        logged_.clear();
    }

    std::filesystem::path file(const std::string& name) const { return support / name; }
    bool exists(const std::string& name) const {
        std::error_code ignored;
        return std::filesystem::symlink_status(file(name), ignored).type() != std::filesystem::file_type::not_found;
    }
    std::vector<std::string> filesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(support)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    template <class T>
    void write(const std::string& name, const T& value) {
        writeText(file(name), JSONStore<T>::encode(value));
    }
    template <class T>
    std::optional<T> read(const std::string& name) const {
        auto bytes = readText(file(name));
        if (!bytes) return std::nullopt;
        return JSONReader(JSONReader::parse(*bytes)).as<T>();
    }
    std::optional<Library> libraryOnDisk(const std::string& name) const { return read<Library>(name); }
    std::vector<Bar> barsOnDisk() const {
        auto index = read<BarIndex>("bars.json");
        return index ? index->bars : std::vector<Bar>{};
    }
    std::vector<Session> sessionsOnDisk() const {
        auto index = read<SessionIndex>("sessions.json");
        return index ? index->sessions : std::vector<Session>{};
    }

    // A bar index of bars named and filed as given, the first shown.
    BarIndex writeBars(const std::vector<std::pair<std::string, std::string>>& namesAndFiles) {
        std::vector<Bar> bars;
        for (const auto& [name, fileName] : namesAndFiles) bars.emplace_back(ID<Bar>::make(), name, fileName);
        BarIndex index(bars, bars.front().id);
        write("bars.json", index);
        return index;
    }

    // Every entry of the support folder with its bytes ("(folder)" for a
    // folder), leaving out damaged files' copies when asked.
    std::map<std::string, std::string> snapshot(bool withCopies = true) const {
        std::map<std::string, std::string> out;
        for (const std::string& name : filesInFolder()) {
            if (!withCopies && name.find(".corrupt") != std::string::npos) continue;
            out[name] = std::filesystem::is_directory(file(name)) ? "(folder)" : readText(file(name)).value_or("");
        }
        return out;
    }

    void emptySupportFolder() {
        for (const std::string& name : filesInFolder()) std::filesystem::remove_all(file(name));
    }

    TemporaryFolder folder;
    // The support folder, inside the temporary one so that a name leading
    // out of it stays inside the test's own folder.
    std::filesystem::path support = folder / "Vellquin";
    ManualExecutor executor;

private:
    std::mutex logMutex_;
    std::vector<std::string> logged_;
};

// Counts a signal's notifications.
struct Counter {
    int count = 0;
    explicit Counter(sigc::signal<void()>& signal) { signal.connect([this] { ++count; }); }
};

} // namespace vellquin::testing
