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

} // namespace

SupportDirectory::Environment SupportDirectory::Environment::current() {
    Environment environment;
    environment.uid = ::getuid();
    environment.xdgDataHome = environmentValue("XDG_DATA_HOME");
    environment.home = environmentValue("HOME");
    if (!environment.home) environment.home = RootGrantRule::realHome();
    environment.temporaryFolder = g_get_tmp_dir();
    return environment;
}

SupportDirectory::SupportDirectory(std::filesystem::path path, bool isTemporary)
    : path_(std::move(path)), isTemporary_(isTemporary) {}

SupportDirectory SupportDirectory::application(std::string_view name, const Environment& environment) {
    std::optional<std::filesystem::path> candidate;
    if (auto base = dataHome(environment)) {
        candidate = *base / std::string(name);
        if (!AtomicFile::createDirectories(*candidate)) return SupportDirectory(*candidate, false);
    }

    std::filesystem::path temporary(environment.temporaryFolder.empty() ? "/tmp" : environment.temporaryFolder);
    std::filesystem::path fallback = temporary / (std::string(name) + "-" + std::to_string(environment.uid));
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        // Not made and not there: returned all the same; writes into it fail.
        return SupportDirectory(fallback, true);
    }
    if (PrivateFolder::isPrivate(fallback.string(), environment.uid)) return SupportDirectory(fallback, true);

    // Someone else's folder, a link or an open folder under our name: make a
    // fresh one that only we can have made.
    std::string fresh = (temporary / (fallback.filename().string() + "-XXXXXX")).string();
    if (::mkdtemp(fresh.data()) != nullptr) return SupportDirectory(std::filesystem::path(fresh), true);
    // Nothing private can be made in the temporary folder: name a folder
    // that cannot be made either, so that writes fail rather than land in a
    // folder others control.
    return SupportDirectory(candidate.value_or(std::filesystem::path("/dev/null") / std::string(name)), true);
}

URL SupportDirectory::url() const {
    std::unique_ptr<gchar, decltype(&g_free)> uri(g_filename_to_uri(path_.c_str(), nullptr, nullptr), g_free);
    std::string text = uri ? uri.get() : "file://" + path_.string();
    if (text.empty() || text.back() != '/') text += '/';
    return URL::parse(text).value();
}

} // namespace vellquin
