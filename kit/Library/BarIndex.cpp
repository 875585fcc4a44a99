/*
 * Holds the list of bars and which one is active, and carries keys it doesn't read through a load
 * and save. fromJSON sets such keys aside, the index's own together and each bar's under its id,
 * and toJSON merges them back. adoptAnEarlierName touches only the folder, so it has to run before
 * the index file is looked for.
 */
#include "Library/BarIndex.hpp"

#include "Support/Log.hpp"
#include "Support/UnknownKeys.hpp"

#include <algorithm>
#include <system_error>

namespace vellquin {

BarIndex BarIndex::standard() {
    Bar first(ID<Bar>::make(), "Shortcuts", std::string(Bar::defaultFileName));
    // Copied out first, since the bar is moved from in the next statement.
    ID<Bar> active = first.id;
    return BarIndex({std::move(first)}, active);
}

const Bar& BarIndex::active() const {
    auto found = std::find_if(bars.begin(), bars.end(), [&](const Bar& bar) { return bar.id == activeID; });
    // An activeID that names no bar falls back to the first one. The reference points into bars,
    // so it lasts only until the list changes.
    return found != bars.end() ? *found : bars.front();
}

std::string BarIndex::unusedFileName() const {
    for (;;) {
        std::string candidate = "library-" + UUID::random().shortLowercase() + ".json";
        bool taken = std::any_of(bars.begin(), bars.end(), [&](const Bar& bar) { return bar.file == candidate; });
        if (!taken) return candidate;
    }
}

void BarIndex::adoptAnEarlierName(const std::filesystem::path& supportFolder) {
    namespace fs = std::filesystem;
    const fs::path current = supportFolder / fileName;
    const fs::path earlier = supportFolder / earlierFileName;
    std::error_code error;
    // Anything at the path counts, a dangling link included: never move over it.
    if (fs::symlink_status(current, error).type() != fs::file_type::not_found) return;
    if (fs::symlink_status(earlier, error).type() == fs::file_type::not_found) return;
    // A status query may leave its own code here; the test below must see only the rename's
    // result.
    error.clear();
    fs::rename(earlier, current, error);
    if (error) {
        Log::store().error("could not move the bar index: " + error.message());
    } else {
        Log::store().notice("moved the bar index to its current name");
    }
}

BarIndex BarIndex::fromJSON(const JSONReader& reader) {
    BarIndex index;
    index.bars = reader.get<std::vector<Bar>>("bars");
    index.activeID = reader.get<ID<Bar>>("activeID");
    index.unknownKeys = UnknownKeys::of(reader, {"bars", "activeID"});
    reader.member("bars").forEachElement([&](const JSONReader& element) {
        Json kept = UnknownKeys::of(element, {"id", "name", "file"});
        // Bars without extra keys get no entry. If two bars share an id, the first one's keys are
        // kept.
        if (!kept.is_null()) index.unknownBarKeys.try_emplace(element.get<ID<Bar>>("id"), std::move(kept));
    });
    return index;
}

Json BarIndex::toJSON() const {
    Json list = Json::array();
    for (const Bar& bar : bars) {
        Json entry = bar.toJSON();
        // Found by id rather than position, so reordering bars is harmless; the keys of a removed
        // bar are not written.
        if (auto kept = unknownBarKeys.find(bar.id); kept != unknownBarKeys.end()) UnknownKeys::addTo(entry, kept->second);
        list.push_back(std::move(entry));
    }
    Json out{{"bars", std::move(list)}, {"activeID", activeID.toJSON()}};
    UnknownKeys::addTo(out, unknownKeys);
    return out;
}

} // namespace vellquin
