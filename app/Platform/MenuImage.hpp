#pragma once
// The PNG bytes of a menu row's picture, shared by every row (and every copy
// of a row) that shows the same picture: copying one copies a pointer, and
// DBusMenu hands the same bytes to hosts without copying them again.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace vellquin {

class MenuImage {
public:
    MenuImage() = default;
    // Takes the bytes; empty bytes are no picture.
    MenuImage(std::vector<std::uint8_t> png)
        : bytes_(png.empty() ? nullptr : std::make_shared<const std::vector<std::uint8_t>>(std::move(png))) {}
    MenuImage(std::initializer_list<std::uint8_t> png) : MenuImage(std::vector<std::uint8_t>(png)) {}

    bool empty() const { return !bytes_; }
    std::size_t size() const { return bytes_ ? bytes_->size() : 0; }
    const std::uint8_t* data() const { return bytes_ ? bytes_->data() : nullptr; }
    const std::vector<std::uint8_t>& bytes() const {
        static const std::vector<std::uint8_t> none;
        return bytes_ ? *bytes_ : none;
    }
    // Keeps the bytes alive for as long as the holder lives.
    const std::shared_ptr<const std::vector<std::uint8_t>>& sharedBytes() const { return bytes_; }

    friend bool operator==(const MenuImage& a, const MenuImage& b) {
        return a.bytes_ == b.bytes_ || a.bytes() == b.bytes();
    }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
};

} // namespace vellquin
