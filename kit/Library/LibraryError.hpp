#pragma once
// Why a member could not be added to a group. It carries no text for a
// person: the caller that reports it words it itself.

#include <cstddef>
#include <exception>
#include <functional>

namespace vellquin {

class LibraryError : public std::exception {
public:
    // Checked in this order; the first that fails decides.
    enum class Kind { unknownShortcut, notAGroup, duplicateID };

    explicit LibraryError(Kind kind) : kind_(kind) {}

    Kind kind() const { return kind_; }
    // The case's name, for logs and test output only.
    const char* what() const noexcept override;

    friend bool operator==(const LibraryError& a, const LibraryError& b) { return a.kind_ == b.kind_; }

private:
    Kind kind_;
};

} // namespace vellquin

template <>
struct std::hash<vellquin::LibraryError> {
    std::size_t operator()(const vellquin::LibraryError& error) const noexcept {
        return std::hash<int>{}(static_cast<int>(error.kind()));
    }
};
