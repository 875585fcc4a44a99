#include "Storage/LibraryFiles.hpp"

#include "Storage/AccountMentions.hpp"
#include "Storage/AtomicFile.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace vellquin::LibraryFiles {

namespace {

constexpr std::string_view prefix = "library-";
constexpr std::string_view suffix = ".json";
constexpr std::size_t hexDigits = 8;

bool isLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// What the file names, or absent when the file is not there, cannot be
// read, is not JSON or cannot name an account.
std::optional<AccountMentions> mentions(const std::filesystem::path& file) {
    AtomicFile::ReadResult read = AtomicFile::read(file);
    if (read.kind != AtomicFile::ReadResult::Kind::bytes) return std::nullopt;
    // Accounts are named only under the keys "sessions" and "sessionID",
    // which a key can spell only as they are or with \u escapes: a file
    // with none of the three is passed over unparsed, as most large bars are.
    const std::string_view bytes = read.bytes;
    if (bytes.find("\"sessions\"") == std::string_view::npos &&
        bytes.find("\"sessionID\"") == std::string_view::npos && bytes.find("\\u") == std::string_view::npos) {
        return std::nullopt;
    }
    return AccountMentions::read(bytes);
}

} // namespace

bool isSystemName(std::string_view name) {
    if (name == Bar::defaultFileName) return true;
    if (name.size() != prefix.size() + hexDigits + suffix.size()) return false;
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
    std::string_view digits = name.substr(prefix.size(), hexDigits);
    return std::all_of(digits.begin(), digits.end(), isLowerHex);
}

bool isUsable(const std::vector<Bar>& bars, const Bar& bar) {
    if (!isSystemName(bar.file)) return false;
    return std::count_if(bars.begin(), bars.end(), [&](const Bar& other) { return other.file == bar.file; }) == 1;
}

namespace {

// The same UUID for the same name on every run (version 8, from two FNV-1a
// hashes of the name).
UUID namedUUID(std::string_view name) {
    UUID u;
    std::uint64_t halves[2] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull};
    for (std::uint64_t& hash : halves) {
        for (char c : name) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ull;
        }
    }
    for (std::size_t i = 0; i < u.bytes.size(); ++i) {
        u.bytes[i] = static_cast<std::uint8_t>(halves[i / 8] >> (8 * (i % 8)));
    }
    u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x80);
    u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);
    return u;
}

} // namespace

FolderIndex indexFromFolder(const std::filesystem::path& folder, const BarIndex* lastGood) {
    namespace fs = std::filesystem;
    std::vector<std::string> others;
    bool hasDefault = false;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // Anything under such a name but a link: a file that cannot be read
        // still shows as a bar, held, rather than vanishing.
        std::error_code statusError;
        if (!isSystemName(name) || it->is_symlink(statusError)) continue;
        if (name == Bar::defaultFileName) {
            hasDefault = true;
        } else {
            others.push_back(std::move(name));
        }
    }
    if (!hasDefault && others.empty()) return {BarIndex::standard(), {}};
    std::sort(others.begin(), others.end());
    FolderIndex out;
    std::vector<Bar>& bars = out.index.bars;
    std::unordered_set<std::string> named;
    if (lastGood) {
        for (const Bar& bar : lastGood->bars) {
            if (!isUsable(lastGood->bars, bar)) continue;
            const bool there = bar.file == Bar::defaultFileName ? hasDefault
                                                                : std::binary_search(others.begin(), others.end(), bar.file);
            if (!there) continue;
            bars.push_back(bar);
            named.insert(bar.file);
            if (auto keys = lastGood->unknownBarKeys.find(bar.id); keys != lastGood->unknownBarKeys.end()) {
                out.index.unknownBarKeys.insert(*keys);
            }
        }
    }
    // Ids from the file names: while "bars.json" cannot be read, a bar keeps
    // its id from one start to the next.
    auto idOf = [](std::string_view file) { return ID<Bar>(namedUUID(file)); };
    auto add = [&](const std::string& file, const std::string& name) {
        if (named.contains(file)) return;
        bars.emplace_back(idOf(file), name, file);
        out.namedByFile.push_back(name);
    };
    if (hasDefault) add(std::string(Bar::defaultFileName), "Shortcuts");
    for (const std::string& name : others) add(name, name);
    out.index.activeID = bars.front().id;
    if (lastGood) {
        for (const Bar& bar : bars) {
            if (bar.id == lastGood->activeID) out.index.activeID = bar.id;
        }
        out.index.unknownKeys = lastGood->unknownKeys;
    }
    return out;
}

std::vector<Session> gatherSessions(const std::vector<Bar>& bars, const std::filesystem::path& folder) {
    std::vector<Session> result;
    std::unordered_set<ID<Session>> seen;
    // The ids the bars' web targets name, in bar order.
    std::vector<ID<Session>> named;
    for (const Bar& bar : bars) {
        if (!isUsable(bars, bar)) continue;
        std::optional<AccountMentions> found = mentions(folder / bar.file);
        if (!found) continue;
        for (Session& account : found->sessions.value_or(std::vector<Session>{})) {
            if (seen.insert(account.id).second) result.push_back(std::move(account));
        }
        named.insert(named.end(), found->named.begin(), found->named.end());
    }
    // Accounts that shortcuts still name: their names are lost, but their
    // ids keep the shortcuts and the website data tied to them.
    for (ID<Session> id : named) {
        if (seen.insert(id).second) result.emplace_back(id, "");
    }
    return result;
}

} // namespace vellquin::LibraryFiles
