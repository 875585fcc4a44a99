#pragma once
// The app's preferences file, $XDG_CONFIG_HOME/Vellquin/settings.json
// (~/.config/Vellquin/settings.json by default): one JSON object whose every
// entry names its type, so a boolean never reads back as a number, a double
// as an integer, or data as a string:
//
//   {
//     "appearance" : { "string" : "dark" },
//     "blocksAds" : { "bool" : false },
//     "customShortcutModifiers" : { "int" : 786432 },
//     "drawerWidth" : { "double" : 320.5 },
//     "menuHotKey" : { "data" : "eyJrZXlDb2RlIjo1..." }
//   }
//
// Data is Base64. Several owners keep keys here (the preferences, the
// first-start flags, the Manager's drawer width, the chat workspaces), so
// entries this build does not understand (another type, another shape) are
// kept as they are and read as absent.
//
// Every set() writes the whole file before it returns, atomically and with
// mode 0600, also when the value did not change. A damaged file is copied
// aside ("settings.json.corrupt") and the preferences start empty; a file
// that cannot be read at all (permission, disk) is never written over in this
// run. A write that fails is retried (see JSONStoreCore). Opening removes
// the temporaries of this file's writes cut short by a kill before this
// process started. Main thread only.

#include "Storage/JSONStoreCore.hpp"
#include "Support/Base64.hpp"
#include "Support/Executor.hpp"
#include "Support/JSONReader.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vellquin {

using PreferenceValue = std::variant<bool, std::int64_t, double, std::string, Bytes>;

class PreferencesFile {
public:
    struct Environment {
        std::optional<std::string> xdgConfigHome;
        std::string home;

        // XDG_CONFIG_HOME and the home folder GLib names.
        static Environment current();
    };

    // <config>/Vellquin/settings.json, where <config> is XDG_CONFIG_HOME when
    // it is an absolute path, else <home>/.config.
    static std::filesystem::path standardPath(const Environment& environment = Environment::current());

    // Reads the file; writes nothing.
    PreferencesFile(std::filesystem::path file, Executor& executor);

    const std::filesystem::path& path() const { return core_.path(); }

    // The entry's value; absent when there is none or it is not understood.
    std::optional<PreferenceValue> value(std::string_view key) const;
    // The value when it has that type, else absent.
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<double> real(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    std::optional<Bytes> data(std::string_view key) const;
    // Whether the file has the key at all, understood or not.
    bool contains(std::string_view key) const;

    // Stores the value and writes the file. A double that is not finite has
    // no JSON form: it is refused (false) and nothing changes.
    bool set(const std::string& key, PreferenceValue value);
    // Removes the key and writes the file when it was there.
    void remove(std::string_view key);

    // Writes a change that failed earlier now.
    void flush();
    std::optional<std::string> lastSaveError() const { return core_.lastSaveError(); }
    // Why the file could not be read at all when it was opened (permission,
    // not a regular file, too large), for a person; nothing otherwise.
    const std::optional<std::string>& readError() const { return readError_; }
    // The file read but did not hold settings, so they start from their
    // defaults: why, and where its bytes were copied (none when no copy
    // could be made).
    struct Damage {
        std::string error;
        std::optional<std::filesystem::path> copy;
    };
    const std::optional<Damage>& damage() const { return damage_; }
    // Called after a write that failed, with the failure for a person.
    std::function<void(const std::string& error)> writeFailed;

    // The entry as stored ({"bool": true}, ...).
    static Json entry(const PreferenceValue& value);
    // An entry's value; absent for an entry that is not understood.
    static std::optional<PreferenceValue> read(const Json& entry);

private:
    void write();

    JSONStoreCore core_;
    std::map<std::string, Json, std::less<>> entries_;
    std::optional<std::string> readError_;
    std::optional<Damage> damage_;
};

} // namespace vellquin
