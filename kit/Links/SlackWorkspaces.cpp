/*
 * Names the chat app's state folder and turns the state file's bytes into a sorted workspace list,
 * without reading the file itself. parse() narrows step by step from document to member, and skips
 * an unfit member so that it does not cost the others.
 */
#include "Links/SlackWorkspaces.hpp"

#include "Support/JSONReader.hpp"
#include "Support/URLComponents.hpp"
#include "Support/Unicode.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdlib>

namespace vellquin {

namespace {

// A member of the wrong type counts as missing, so the caller's fallback applies.
std::optional<std::string> stringMember(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The first label of the address's host; empty when there is none.
std::string firstLabel(const std::string& address) {
    auto url = URL::parse(address);
    if (!url || !url->host()) return {};
    return std::string(URLComponents::firstLabel(*url->host()));
}

} // namespace

SlackWorkspaces::Environment SlackWorkspaces::Environment::current() {
    Environment environment;
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) environment.xdgConfigHome = config;
    environment.home = g_get_home_dir();
    return environment;
}

std::filesystem::path SlackWorkspaces::stateDirectory(const Environment& environment) {
    std::filesystem::path config;
    // A set but empty variable is not absolute either, so it also falls back to the home folder.
    if (environment.xdgConfigHome && std::filesystem::path(*environment.xdgConfigHome).is_absolute())
        config = *environment.xdgConfigHome;
    else
        config = std::filesystem::path(environment.home) / ".config";
    return config / "Slack" / "storage";
}

std::vector<SlackWorkspace> SlackWorkspaces::parse(std::string_view bytes) {
    std::vector<SlackWorkspace> out;
    // Checked before parsing, so an oversized document is never built in memory.
    if (bytes.size() > stateFileSizeLimit) return out;
    Json document;
    try {
        document = JSONReader::parse(bytes);
    } catch (const DecodingError&) {
        return out;
    }
    if (!document.is_object()) return out;
    auto workspaces = document.find("workspaces");
    if (workspaces == document.end() || !workspaces->is_object()) return out;

    for (const auto& [key, value] : workspaces->items()) {
        if (!value.is_object()) continue;
        // The key "T012AB" with {"name": "Acme"} gives that key as identifier. A string "id" wins
        // over the key, so one beginning with "E" is skipped whatever the key.
        std::string id = stringMember(value, "id").value_or(key);
        if (!id.starts_with('T')) continue;
        std::string name = stringMember(value, "name").value_or(id);
        std::string domain = stringMember(value, "domain").value_or("");
        // An empty "domain" is treated like a missing one; the host "acme.slack.com" yields
        // "acme".
        if (domain.empty()) {
            if (auto url = stringMember(value, "url")) domain = firstLabel(*url);
        }
        out.push_back(SlackWorkspace{std::move(id), std::move(name), std::move(domain)});
    }
    // Workspaces with equal names keep the order in which they were read.
    std::stable_sort(out.begin(), out.end(), [](const SlackWorkspace& a, const SlackWorkspace& b) {
        return Unicode::localizedCompareIgnoringCase(a.name, b.name) < 0;
    });
    return out;
}

} // namespace vellquin
