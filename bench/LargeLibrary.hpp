#pragma once
// The large libraries the benchmarks read: web pages in groups of 20 (the
// group and 19 pages), written as a support folder of several bars with no
// accounts file. With namingAccounts every page is in one of three browsing
// accounts, as in a library that keeps work, home and a client apart.
#include "Library/BarIndex.hpp"
#include "Library/Library.hpp"
#include "Storage/JSONStore.hpp"

#include "BenchFolder.hpp"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vellquin::bench {

// The three accounts pages name, the same in every bar.
inline const std::vector<ID<Session>>& benchAccounts() {
    static const std::vector<ID<Session>> accounts{ID<Session>::make(), ID<Session>::make(), ID<Session>::make()};
    return accounts;
}

inline Library largeLibrary(int count, int bar = 0, bool namingAccounts = false) {
    Library library;
    std::vector<Shortcut> members;
    auto page = [&](int n) {
        char address[80];
        std::snprintf(address, sizeof address, "https://site-%d.example/bar/%d/page", n, bar);
        URLTarget target{.url = *URL::parse(address)};
        if (namingAccounts) target.sessionID = benchAccounts()[static_cast<std::size_t>(n) % benchAccounts().size()];
        return Shortcut(ID<Shortcut>::make(), "Page " + std::to_string(n), Target::url(std::move(target)));
    };
    int made = 0;
    while (made + 20 <= count) {
        for (int i = 0; i < 19; ++i) members.push_back(page(made + i));
        library.shortcuts.emplace_back(ID<Shortcut>::make(), "Group " + std::to_string(made),
                                       Target::group(GroupTarget(std::move(members))));
        members.clear();
        made += 20;
    }
    for (; made < count; ++made) library.shortcuts.push_back(page(made));
    return library;
}

// The file name of the n-th bar, as the store names bars.
inline std::string barFile(int n) {
    if (n == 0) return "library.json";
    char file[32];
    std::snprintf(file, sizeof file, "library-%08x.json", n);
    return file;
}

// bars.json and one library file per bar in the folder; the bytes of each
// library file, in bar order.
inline std::vector<std::string> writeBars(const std::filesystem::path& folder, int bars, int perBar,
                                          bool namingAccounts = false) {
    std::filesystem::create_directories(folder);
    std::vector<Bar> index;
    std::vector<std::string> files;
    for (int b = 0; b < bars; ++b) {
        index.emplace_back(ID<Bar>::make(), "Bar " + std::to_string(b), barFile(b));
        files.push_back(JSONStore<Library>::encode(largeLibrary(perBar, b, namingAccounts)));
        writeFile(folder / index.back().file, files.back());
    }
    writeFile(folder / "bars.json", JSONStore<BarIndex>::encode(BarIndex(index, index.front().id)));
    return files;
}

} // namespace vellquin::bench
