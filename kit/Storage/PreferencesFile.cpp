/*
 * Keeps the settings in memory as one JSON entry per key and turns an entry into a typed value
 * only when it is asked for. The constructor fills the map from the file, and lookups go through
 * value() and read(). A change goes through entry() into the map and then through write(), which
 * hands the whole map to the core. Since the map holds entries unchecked, those that read()
 * rejects still go back to the file with each write. Writing and reading share the tags below, so
 * changing one makes entries already stored under it read as absent.
 */
#include "Storage/PreferencesFile.hpp"

#include "Storage/AtomicFile.hpp"
#include "Support/JSONWriter.hpp"

#include <glib.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace vellquin {

namespace {
constexpr std::string_view boolTag = "bool";
constexpr std::string_view intTag = "int";
constexpr std::string_view doubleTag = "double";
constexpr std::string_view stringTag = "string";
constexpr std::string_view dataTag = "data";
} // namespace

PreferencesFile::Environment PreferencesFile::Environment::current() {
    Environment environment;
    // An unset variable stays absent; one set to an empty string is kept as such, and
    // standardPath() treats both alike.
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) environment.xdgConfigHome = config;
    environment.home = g_get_home_dir();
    return environment;
}

std::filesystem::path PreferencesFile::standardPath(const Environment& environment) {
    std::filesystem::path config;
    if (environment.xdgConfigHome && !environment.xdgConfigHome->empty() &&
        std::filesystem::path(*environment.xdgConfigHome).is_absolute()) {
        // A relative value such as "conf" does not get here; it would otherwise depend on the
        // working directory.
        config = *environment.xdgConfigHome;
    } else {
        config = std::filesystem::path(environment.home) / ".config";
    }
    return config / "Vellquin" / "settings.json";
}

PreferencesFile::PreferencesFile(std::filesystem::path file, Executor& executor)
    : core_(std::move(file), 0, executor) {
    const std::string name = core_.path().filename().string();
    // The match is on this file's own name, so temporaries of other files in the folder are left
    // alone.
    AtomicFile::removeLeftovers(core_.path().parent_path(), [&](std::string_view own) { return own == name; });
    JSONStoreCore::Read read = core_.read();
    // An error is kept just for an inaccessible file. Any other read without bytes leaves the
    // settings empty and readError() absent.
    if (read.kind == JSONStoreCore::Read::Kind::inaccessible) readError_ = read.error;
    if (read.kind != JSONStoreCore::Read::Kind::bytes) return;
    try {
        Json document = JSONReader::parse(read.bytes);
        // Valid JSON of another shape, such as [1], counts as damage just like text that does not
        // parse.
        if (!document.is_object()) {
            const std::string why = "the file does not hold a JSON object";
            // The bytes are set aside now, before a later set() can write over the file.
            damage_ = Damage{why, core_.setAside(read.bytes, why)};
            return;
        }
        // Entries are taken in without checking their type; read() judges them at each lookup.
        for (auto& [key, entry] : document.items()) entries_.emplace(key, std::move(entry));
    } catch (const DecodingError& error) {
        damage_ = Damage{error.detail(), core_.setAside(read.bytes, error.detail())};
    }
}

// Gives an object with a single member named after the type: the integer 5 becomes {"int": 5}.
Json PreferencesFile::entry(const PreferenceValue& value) {
    Json json = Json::object();
    std::visit(
        [&json](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The types are compared exactly, so a bool is not taken for an integer. The last
            // branch takes whatever is left, now Bytes; a type added to PreferenceValue needs a
            // branch of its own before it.
            if constexpr (std::is_same_v<T, bool>) json[std::string(boolTag)] = v;
            else if constexpr (std::is_same_v<T, std::int64_t>) json[std::string(intTag)] = v;
            else if constexpr (std::is_same_v<T, double>) json[std::string(doubleTag)] = v;
            else if constexpr (std::is_same_v<T, std::string>) json[std::string(stringTag)] = v;
            else json[std::string(dataTag)] = Base64::encode(v);
        },
        value);
    return json;
}

std::optional<PreferenceValue> PreferencesFile::read(const Json& entry) {
    // Exactly one member is required, so {"int": 1, "bool": true} is not understood, as it would
    // be unclear which one counts.
    if (!entry.is_object() || entry.size() != 1) return std::nullopt;
    auto it = entry.begin();
    const std::string& tag = it.key();
    const Json& value = it.value();
    if (tag == boolTag && value.is_boolean()) return value.get<bool>();
    if (tag == intTag && value.is_number_integer()) {
        // 9223372036854775807 still fits; one more is refused here, where the conversion below
        // would turn it into a negative number.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return value.get<std::int64_t>();
    }
    // The writer puts 2.0 down as 2, so a whole number is a double here too.
    if (tag == doubleTag && value.is_number()) return value.get<double>();
    if (tag == stringTag && value.is_string()) return value.get<std::string>();
    if (tag == dataTag && value.is_string()) {
        // Text that is not Base64 falls through to the absent result.
        if (std::optional<Bytes> bytes = Base64::decode(value.get_ref<const std::string&>())) return *bytes;
    }
    return std::nullopt;
}

std::optional<PreferenceValue> PreferencesFile::value(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    // May be absent although contains() is true for the same key.
    return read(it->second);
}

namespace {
// No conversion between types: an entry stored as "int" is absent when asked for as a double.
template <class T>
std::optional<T> typed(const std::optional<PreferenceValue>& value) {
    if (!value) return std::nullopt;
    if (const T* v = std::get_if<T>(&*value)) return *v;
    return std::nullopt;
}
} // namespace

std::optional<bool> PreferencesFile::boolean(std::string_view key) const {
    return typed<bool>(value(key));
}
std::optional<std::int64_t> PreferencesFile::integer(std::string_view key) const {
    return typed<std::int64_t>(value(key));
}
std::optional<double> PreferencesFile::real(std::string_view key) const {
    return typed<double>(value(key));
}
std::optional<std::string> PreferencesFile::string(std::string_view key) const {
    return typed<std::string>(value(key));
}
std::optional<Bytes> PreferencesFile::data(std::string_view key) const {
    return typed<Bytes>(value(key));
}

bool PreferencesFile::contains(std::string_view key) const {
    return entries_.find(key) != entries_.end();
}

// True means that the value was accepted, not that it reached the disk; a failed write is told
// through writeFailed and lastSaveError().
bool PreferencesFile::set(const std::string& key, PreferenceValue value) {
    // Checked before the map is touched, so the old entry survives a refusal.
    if (const double* number = std::get_if<double>(&value); number && !std::isfinite(*number)) return false;
    entries_[key] = entry(value);
    write();
    return true;
}

void PreferencesFile::remove(std::string_view key) {
    auto it = entries_.find(key);
    // A missing key causes no write.
    if (it == entries_.end()) return;
    entries_.erase(it);
    write();
}

void PreferencesFile::flush() {
    core_.flush();
}

void PreferencesFile::write() {
    Json document = Json::object();
    for (const auto& [key, entry] : entries_) document[key] = entry;
    // The closure owns its own copy of the document, so later changes to the map cannot alter what
    // it writes.
    core_.save([document = std::move(document)] { return JSONWriter::pretty(document); });
    // Flushing at once puts the write inside this call, so that the error read below belongs to
    // it.
    core_.flush();
    if (!writeFailed) return;
    if (std::optional<std::string> error = core_.lastSaveError()) writeFailed(*error);
}

} // namespace vellquin
