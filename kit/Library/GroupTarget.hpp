#pragma once
// The payload of a group: its member shortcuts in menu order. Members may
// be groups themselves. Include "Library/Shortcut.hpp" (or Target.hpp) to
// use it: a shortcut is only complete there.

#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <tuple>
#include <vector>

namespace vellquin {

struct Shortcut;

struct GroupTarget {
    std::vector<Shortcut> members;

    GroupTarget();
    explicit GroupTarget(std::vector<Shortcut> members);
    GroupTarget(const GroupTarget&);
    GroupTarget(GroupTarget&&) noexcept;
    GroupTarget& operator=(const GroupTarget&);
    GroupTarget& operator=(GroupTarget&&) noexcept;
    ~GroupTarget();

    static GroupTarget fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(members); }
    friend bool operator==(const GroupTarget& a, const GroupTarget& b);
};

} // namespace vellquin
