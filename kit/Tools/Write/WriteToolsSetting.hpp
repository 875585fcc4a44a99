#pragma once
// An option set_link_options can set, clear or leave alone: a value sets
// it, JSON null clears it (the app's default applies), a key left out
// keeps it.

#include "Support/JSONReader.hpp"

#include <string_view>
#include <utility>
#include <variant>

namespace vellquin::WriteTools {

template <class T>
class Setting {
public:
    enum class State { value, absent, cleared };

    static Setting holding(T value) { return Setting(std::move(value)); }
    static Setting absent() { return Setting(Absent{}); }
    static Setting cleared() { return Setting(Cleared{}); }

    State state() const {
        if (std::holds_alternative<T>(state_)) return State::value;
        return std::holds_alternative<Absent>(state_) ? State::absent : State::cleared;
    }
    // Only for State::value.
    const T& value() const { return std::get<T>(state_); }

    // Absent when the object has no such key, cleared when it holds null,
    // else the value read strictly; a value of another type fails.
    static Setting read(const JSONReader& reader, std::string_view key) {
        if (!reader.contains(key)) return absent();
        JSONReader member = reader.member(key);
        if (member.isNull()) return cleared();
        return holding(member.as<T>());
    }

    friend bool operator==(const Setting&, const Setting&) = default;

private:
    struct Absent {
        friend bool operator==(Absent, Absent) = default;
    };
    struct Cleared {
        friend bool operator==(Cleared, Cleared) = default;
    };
    explicit Setting(std::variant<T, Absent, Cleared> state) : state_(std::move(state)) {}
    std::variant<T, Absent, Cleared> state_;
};

} // namespace vellquin::WriteTools
