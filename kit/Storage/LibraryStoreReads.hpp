#pragma once
// What the library store reads from its folder, kept apart from the store's
// state so that a read may run off the main thread (LibraryStore.cpp,
// LibraryStoreReading.cpp).

#include "Storage/LibraryStore.hpp"

namespace vellquin {

struct LibraryStore::IndexLoad {
    BarIndex index;
    std::unique_ptr<JSONStore<BarIndex>> store;
    // False when "bars.json" could not be read at all.
    bool writable = true;
    // Why it could not be read, when not writable.
    std::string error;
    // The index was rebuilt and is written after the delay.
    bool needsWrite = false;
    // The last good copy of the index, written with it.
    std::unique_ptr<JSONStore<BarIndex>> lastGood;
    // The copy is behind the index read (the first start with it, an edit
    // by another program): written at once, so the bars' names are kept
    // before anything changes.
    bool copyBehind = false;
    // Bars shown under a name made from their file (LibraryFiles).
    std::vector<std::string> namedByFile;
    bool firstLaunch = false;
};

struct LibraryStore::SessionsRead {
    std::unique_ptr<JSONStore<SessionIndex>> store;
    std::vector<Session> accounts;
    SessionIndex keys;
    // Rebuilt or recoloured: written after the delay.
    bool changed = false;
    bool writable = false;
};

struct LibraryStore::ShownRead {
    // Absent when there is no store: the file's name is not usable.
    std::optional<JSONStore<Library>::LoadResult> result;
    std::vector<Violation> repairs;
};

struct LibraryStore::FolderRead {
    IndexLoad index;
    SessionsRead sessions;
    std::unique_ptr<JSONStore<Library>> shownStore;
    std::string shownFile;
    ShownRead shown;
};

} // namespace vellquin
