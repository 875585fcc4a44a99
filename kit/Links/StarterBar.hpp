#pragma once
// The content of a first launch: two bars, "Work" and "Personal", whose
// shortcuts show each kind at work (pages in the browser and in the panel,
// a page that keeps playing, an app, groups, a divider). Every builder draws
// fresh ids each time it runs.
//
// Seeding is decided by seed(...) and applied to the store by
// seed(LibraryStore&), which the composition root calls right after it has
// made the library store. A first launch is a store built where neither
// "bars.json" nor "presets.json" existed, so a person who later empties or
// removes bars never gets the starters again. The Personal bar is not made
// active: Work stays showing. Nothing records that seeding happened.

#include "Library/Bar.hpp"
#include "Library/ID.hpp"
#include "Library/Library.hpp"
#include "Library/Shortcut.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace vellquin {

class LibraryStore;

struct StarterBar {
    static constexpr std::string_view workName = "Work";
    static constexpr std::string_view personalName = "Personal";

    // What to put in on a first launch.
    struct Seed {
        // The showing bar's shortcuts: New, Translate, Mail.
        std::vector<Shortcut> work;
        // The showing bar, to be renamed workName; absent without one.
        std::optional<ID<Bar>> barToRename;
        // The shortcuts of a bar to add as personalName.
        std::vector<Shortcut> personal;
    };

    // A seed only when all hold: no library file existed when the store
    // loaded (isFirstLaunch: load state fresh), the store is not previewing,
    // the shown library has no shortcuts, and there is at most one bar.
    static std::optional<Seed> seed(bool isFirstLaunch, bool isPreviewing, const Library& shown,
                                    const std::vector<Bar>& bars, const std::optional<ID<Bar>>& activeBarID);

    // Puts the starter bars into the store when seed() says so (with the
    // store's first-launch flag); true when it did. Main thread only.
    static bool seed(LibraryStore& store);

    static std::vector<Shortcut> work();
    static std::vector<Shortcut> personal();

    // One shortcut each; a group with fresh ids for itself and its members.
    static Shortcut newGroup();
    static Shortcut translate();
    static Shortcut mail();
    static Shortcut radio();
    static Shortcut chatGPT();
    static Shortcut gmail();
    static Shortcut social();
};

} // namespace vellquin
