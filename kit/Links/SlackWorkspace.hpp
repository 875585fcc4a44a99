#pragma once
// One workspace of the chat app: its team identifier, its name and its web
// subdomain. The app keeps a list of them in its preferences.

#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <functional>
#include <string>
#include <tuple>

namespace vellquin {

struct SlackWorkspace {
    // The team identifier; begins with "T".
    std::string id;
    std::string name;
    // The first label of the workspace's web host; may be empty, and then no
    // link matches it.
    std::string domain;

    // {"id", "name", "domain"}: all three written, all three required strings.
    static SlackWorkspace fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(id, name, domain); }
    friend bool operator==(const SlackWorkspace&, const SlackWorkspace&) = default;
};

} // namespace vellquin
