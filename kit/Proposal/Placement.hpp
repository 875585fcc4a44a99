#pragma once
// Where a proposed entry goes on its bar: at the top level, or among the
// members of a group, each at an optional position counted from 0. The
// position is kept as written; whoever carries it out clamps it.

#include "Library/ID.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"
#include "Support/RawValue.hpp"

#include <cstdint>
#include <optional>
#include <tuple>

namespace vellquin {

struct Shortcut;

class Placement {
public:
    // Its raw values are the "kind" texts; inGroup is written "group".
    enum class Kind { top, group };

    static Placement top(std::optional<std::int64_t> position = std::nullopt);
    static Placement inGroup(ID<Shortcut> group, std::optional<std::int64_t> position = std::nullopt);

    Kind kind() const { return kind_; }
    // The group's id; absent for the top level.
    const std::optional<ID<Shortcut>>& groupID() const { return groupID_; }
    const std::optional<std::int64_t>& position() const { return position_; }

    static Placement fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::make_tuple(kind(), groupID(), position()); }
    friend bool operator==(const Placement&, const Placement&) = default;

private:
    Placement(Kind kind, std::optional<ID<Shortcut>> groupID, std::optional<std::int64_t> position)
        : kind_(kind), groupID_(groupID), position_(position) {}
    Kind kind_;
    std::optional<ID<Shortcut>> groupID_;
    std::optional<std::int64_t> position_;
};

template <>
struct RawValueCases<Placement::Kind> {
    static constexpr std::string_view typeName = "Kind";
    static constexpr std::array<std::pair<Placement::Kind, std::string_view>, 2> cases{{
        {Placement::Kind::top, "top"},
        {Placement::Kind::group, "group"},
    }};
};

} // namespace vellquin
