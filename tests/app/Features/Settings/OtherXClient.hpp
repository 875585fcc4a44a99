#pragma once
// Another client of the X display, on a connection of its own, as another
// app that holds a desktop-wide key would be.

#include <cstdint>

namespace vellquin::testing {

class OtherXClient {
public:
    OtherXClient();
    ~OtherXClient();
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    // Grabs the keysym with an X modifier mask on the root window; false
    // when another client holds it.
    bool grab(std::uint32_t keysym, unsigned modifiers);
    void ungrab(std::uint32_t keysym, unsigned modifiers);

private:
    void* display_ = nullptr;
};

} // namespace vellquin::testing
