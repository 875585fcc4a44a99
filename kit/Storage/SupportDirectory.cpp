#include "Storage/SupportDirectory.hpp"

#include "Support/PrivateFolder.hpp"

#include "Storage/AtomicFile.hpp"
#include "Storage/RootGrantRule.hpp"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace vellquin {

namespace {

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// XDG_DATA_HOME counts only when absolute, as the base-directory rules say.
std::optional<std::filesystem::path> dataHome(const SupportDirectory::Environment& environment) {
    if (environment.xdgDataHome && !environment.xdgDataHome->empty() && environment.xdgDataHome->front() == '/') {
        return std::filesystem::path(*environment.xdgDataHome);
    }
    if (environment.home && !environment.home->empty()) {
        return std::filesystem::path(*environment.home) / ".local" / "share";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> stateHome(const SupportDirectory::Environment& environment) {
    if (environment.xdgStateHome && !environment.xdgStateHome->empty() && environment.xdgStateHome->front() == '/') {
        return std::filesystem::path(*environment.xdgStateHome);
    }
    if (environment.home && !environment.home->empty()) {
        return std::filesystem::path(*environment.home) / ".local" / "state";
    }
    return std::nullopt;
}

// Whether a bar index (under its name now or its earlier one) is in the
// folder.
bool holdsLibrary(const std::filesystem::path& folder) {
    struct stat info {};
    return ::lstat((folder / "bars.json").c_str(), &info) == 0 || ::lstat((folder / "presets.json").c_str(), &info) == 0;
}

} // namespace

SupportDirectory::Environment SupportDirectory::Environment::current() {
    Environment environment;
    environment.uid = ::getuid();
    environment.xdgDataHome = environmentValue("XDG_DATA_HOME");
    environment.xdgStateHome = environmentValue("XDG_STATE_HOME");
    environment.home = environmentValue("HOME");
    if (!environment.home) environment.home = RootGrantRule::realHome();
    environment.temporaryFolder = g_get_tmp_dir();
    return environment;
}

SupportDirectory::SupportDirectory(std::filesystem::path path, bool isTemporary, std::optional<std::string> notice)
    : path_(std::move(path)), isTemporary_(isTemporary), notice_(std::move(notice)) {}

SupportDirectory SupportDirectory::application(std::string_view name, const Environment& environment) {
    std::optional<std::filesystem::path> candidate;
    std::optional<std::filesystem::path> state;
    if (auto base = stateHome(environment)) state = *base / std::string(name);
    if (auto base = dataHome(environment)) {
        candidate = *base / std::string(name);
        if (!AtomicFile::createDirectories(*candidate)) {
            // A library kept in the state folder while the data folder could
            // not be made stays in use until the person moves it: a fresh,
            // empty data folder would otherwise hide it behind new bars.
            if (state && state != candidate && !holdsLibrary(*candidate) && holdsLibrary(*state)) {
                return SupportDirectory(*state, false,
                                        "Your shortcuts are still kept in " + state->string() +
                                            ", where Vellquin kept them while its data folder (" + candidate->string() +
                                            ") could not be made. To keep them in the data folder instead, quit "
                                            "Vellquin and move that folder\u2019s files into it.");
            }
            return SupportDirectory(*candidate, false);
        }
        // A link to a folder would have been made use of; anything else
        // here is in the way.
        if (auto aside = AtomicFile::setAsideAndMakeFolder(*candidate)) {
            return SupportDirectory(*candidate, false,
                                    "Something that was not a folder was where Vellquin keeps its data (" +
                                        candidate->string() + "). It was moved to " + aside->string() +
                                        " and a new folder was made in its place.");
        }
    }
    const std::string wanted = candidate ? candidate->string() : std::string("the data folder");

    // A folder that a restart keeps, before any in the temporary folder.
    if (state && state != candidate && !AtomicFile::createDirectories(*state)) {
        return SupportDirectory(*state, false,
                                "Vellquin\u2019s data folder (" + wanted + ") could not be made, so your "
                                "shortcuts are kept in " + state->string() + " instead.");
    }

    std::filesystem::path temporary(environment.temporaryFolder.empty() ? "/tmp" : environment.temporaryFolder);
    std::filesystem::path fallback = temporary / (std::string(name) + "-" + std::to_string(environment.uid));
    auto inTemporary = [&](std::filesystem::path folder) {
        std::string notice = "Vellquin\u2019s data folder (" + wanted + ") could not be made, so your shortcuts "
                             "are kept in " + folder.string() +
                             ", which is emptied when the computer restarts. Make that folder possible and "
                             "open Vellquin again to keep them.";
        return SupportDirectory(std::move(folder), true, std::move(notice));
    };
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        // Not made and not there: returned all the same; writes into it fail.
        return inTemporary(fallback);
    }
    if (PrivateFolder::isPrivate(fallback.string(), environment.uid)) return inTemporary(fallback);

    // Someone else's folder, a link or an open folder under our name: make a
    // fresh one that only we can have made.
    std::string fresh = (temporary / (fallback.filename().string() + "-XXXXXX")).string();
    if (::mkdtemp(fresh.data()) != nullptr) return inTemporary(std::filesystem::path(fresh));
    // Nothing private can be made in the temporary folder: name a folder
    // that cannot be made either, so that writes fail rather than land in a
    // folder others control.
    return inTemporary(candidate.value_or(std::filesystem::path("/dev/null") / std::string(name)));
}

URL SupportDirectory::url() const {
    std::unique_ptr<gchar, decltype(&g_free)> uri(g_filename_to_uri(path_.c_str(), nullptr, nullptr), g_free);
    std::string text = uri ? uri.get() : "file://" + path_.string();
    if (text.empty() || text.back() != '/') text += '/';
    return URL::parse(text).value();
}

} // namespace vellquin
