#pragma once
// The fixed catalogue of links into apps: links into outside apps, one link
// to every settings pane of the other platform's settings app, and one to
// any other pane by its identifier. Apps are named by their bundle
// identifiers as stored; AppAliases says which exist here and under which
// desktop ids.

#include "Links/DeepLinkTemplate.hpp"

#include <string>
#include <vector>

namespace vellquin {

struct DeepLinkTemplates {
    struct SettingsPane {
        std::string title;
        std::string identifier;
        // A system symbol name.
        std::string symbol;
        // The first system version that has the pane. The version means
        // nothing on Linux, so every pane is kept there.
        int minimumMajor;
    };

    // The panes in catalogue order.
    static const std::vector<SettingsPane>& systemSettingsPanes();

    // The catalogue in its fixed order: the outside apps' links, the panes,
    // then the pane by identifier. Made once, on first use, thread-safe.
    static const std::vector<DeepLinkTemplate>& all();
    // What a screen that adds a link offers: all() less the other
    // platform's settings panes, which no desktop here can open. Stored
    // links to a pane still read through all().
    static const std::vector<DeepLinkTemplate>& offeredHere();
};

} // namespace vellquin
