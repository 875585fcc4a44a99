#pragma once
// The outcome of one reviewed item, bar removal, bar rename or move: what
// applying it would do, or why it cannot be done.

#include "Proposal/Refusal.hpp"
#include "Support/Hashing.hpp"
#include "Support/RawValue.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace vellquin {

class Verdict {
public:
    // Its raw values are the kinds' texts ("needsAccess").
    enum class Kind { added, changed, moved, removed, unchanged, needsAccess, refused };

    // A file or folder outside every folder the person granted.
    static Verdict needsAccess(std::string path) { return Verdict(Kind::needsAccess, std::move(path), std::nullopt); }
    static Verdict refused(Refusal refusal) { return Verdict(Kind::refused, {}, refusal); }
    static Verdict added() { return Verdict(Kind::added); }
    static Verdict changed() { return Verdict(Kind::changed); }
    // Exists unchanged and only changes place.
    static Verdict moved() { return Verdict(Kind::moved); }
    static Verdict removed() { return Verdict(Kind::removed); }
    static Verdict unchanged() { return Verdict(Kind::unchanged); }

    Kind kind() const { return kind_; }
    // Added, changed, moved and removed write; the rest leave things be.
    bool writes() const;
    // The path out of reach; empty for other kinds.
    const std::string& path() const { return path_; }
    const std::optional<Refusal>& refusal() const { return refusal_; }

    auto hashedFields() const { return std::make_tuple(kind(), path(), refusal()); }
    friend bool operator==(const Verdict&, const Verdict&) = default;

private:
    explicit Verdict(Kind kind, std::string path = {}, std::optional<Refusal> refusal = std::nullopt)
        : kind_(kind), path_(std::move(path)), refusal_(refusal) {}
    Kind kind_;
    std::string path_;
    std::optional<Refusal> refusal_;
};

template <>
struct RawValueCases<Verdict::Kind> {
    static constexpr std::string_view typeName = "Kind";
    static constexpr std::array<std::pair<Verdict::Kind, std::string_view>, 7> cases{{
        {Verdict::Kind::added, "added"},
        {Verdict::Kind::changed, "changed"},
        {Verdict::Kind::moved, "moved"},
        {Verdict::Kind::removed, "removed"},
        {Verdict::Kind::unchanged, "unchanged"},
        {Verdict::Kind::needsAccess, "needsAccess"},
        {Verdict::Kind::refused, "refused"},
    }};
};

} // namespace vellquin
