#pragma once
// Why a member could not be added to a group. It carries no text for a
// person: the caller that reports it words it itself.

#include "Support/Hashing.hpp"

#include <cstddef>
#include <exception>
#include <functional>
#include <tuple>

namespace vellquin {

class LibraryError : public std::exception {
public:
    // Checked in this order; the first that fails decides.
    enum class Kind { unknownShortcut, notAGroup, duplicateID };

    explicit LibraryError(Kind kind) : kind_(kind) {}

    Kind kind() const { return kind_; }
    // The case's name, for logs and test output only.
    const char* what() const noexcept override;

    auto hashedFields() const { return std::make_tuple(kind()); }
    friend bool operator==(const LibraryError& a, const LibraryError& b) { return a.kind_ == b.kind_; }

private:
    Kind kind_;
};

} // namespace vellquin
