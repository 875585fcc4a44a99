#pragma once
// The bar a proposal's entries are for: the bar showing when the proposal
// is reviewed or applied, a bar of the library by id, or a bar to be made.

#include "Library/Bar.hpp"
#include "Library/ID.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"
#include "Support/RawValue.hpp"

#include <optional>
#include <string>
#include <tuple>

namespace vellquin {

class BarDestination {
public:
    // Its raw values are the "kind" texts; newBar is written "new".
    enum class Kind { active, existing, newBar };

    static BarDestination active();
    static BarDestination existing(ID<Bar> id);
    static BarDestination newBar(std::string name);

    Kind kind() const { return kind_; }
    bool isNew() const { return kind_ == Kind::newBar; }
    // The bar's id for existing; absent otherwise.
    const std::optional<ID<Bar>>& barID() const { return barID_; }
    // The new bar's name, as proposed; empty otherwise.
    const std::string& name() const { return name_; }

    static BarDestination fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::make_tuple(kind(), barID(), name()); }
    friend bool operator==(const BarDestination&, const BarDestination&) = default;

private:
    BarDestination(Kind kind, std::optional<ID<Bar>> barID, std::string name)
        : kind_(kind), barID_(barID), name_(std::move(name)) {}
    Kind kind_;
    std::optional<ID<Bar>> barID_;
    std::string name_;
};

template <>
struct RawValueCases<BarDestination::Kind> {
    static constexpr std::string_view typeName = "Kind";
    static constexpr std::array<std::pair<BarDestination::Kind, std::string_view>, 3> cases{{
        {BarDestination::Kind::active, "active"},
        {BarDestination::Kind::existing, "existing"},
        {BarDestination::Kind::newBar, "new"},
    }};
};

} // namespace vellquin
