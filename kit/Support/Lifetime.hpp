#pragma once
// An owner's life, for work it hands out that may come back after the owner
// is gone: an executor's task, a store's or a thread's answer, a GLib
// callback. The owner holds a Lifetime (declared last, so it ends before the
// members go, or ended with end() first thing in the destructor); the work
// holds a Token and does nothing once the token says the owner is gone.
//
// The question is sound on the thread where the owner ends (the main thread
// for the app's owners); tokens may be copied and dropped on any thread.

#include <memory>

namespace vellquin {

class Lifetime {
public:
    class Token {
    public:
        // Names no owner: never alive.
        Token() = default;
        // True while the owner lives.
        bool alive() const { return !life_.expired(); }
        explicit operator bool() const { return alive(); }

    private:
        friend class Lifetime;
        explicit Token(std::weak_ptr<const char> life) : life_(std::move(life)) {}
        std::weak_ptr<const char> life_;
    };

    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    Token token() const { return Token(life_); }
    // Ends the life before the owner's destructor is done, so nothing handed
    // out runs while the owner's members are going.
    void end() { life_.reset(); }

private:
    std::shared_ptr<const char> life_ = std::make_shared<const char>();
};

} // namespace vellquin
