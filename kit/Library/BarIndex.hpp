#pragma once
// The index of all bars, "bars.json" in the support folder. Its owner keeps
// at least one bar in it; nothing else is checked, not even that activeID
// names a bar.

#include "Library/Bar.hpp"
#include "Support/Hashing.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace vellquin {

struct BarIndex {
    std::vector<Bar> bars;
    ID<Bar> activeID;
    // What a newer version wrote that this build does not read, written
    // back as it was: the index's own other keys (an object, or null) and
    // each bar's, by its id.
    Json unknownKeys;
    std::unordered_map<ID<Bar>, Json> unknownBarKeys;

    static constexpr std::string_view fileName = "bars.json";
    // The index's file name in earlier versions.
    static constexpr std::string_view earlierFileName = "presets.json";

    BarIndex() = default;
    BarIndex(std::vector<Bar> bars, ID<Bar> activeID) : bars(std::move(bars)), activeID(activeID) {}

    // A first launch's index: one bar "Shortcuts" in "library.json", shown.
    static BarIndex standard();

    // The bar with activeID, else the first bar. Needs at least one bar.
    const Bar& active() const;

    // "library-" + 8 lower-case hexadecimal digits + ".json", used by no bar.
    std::string unusedFileName() const;

    // Moves "presets.json" in the support folder to "bars.json" when there
    // is no "bars.json" yet. Never fails to its caller; a failed move is
    // logged and the earlier file stays where it was.
    static void adoptAnEarlierName(const std::filesystem::path& supportFolder);

    static BarIndex fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(bars, activeID); }
    friend bool operator==(const BarIndex&, const BarIndex&) = default;
};

} // namespace vellquin
