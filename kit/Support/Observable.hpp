#pragma once
// Observable state on sigc++ signals. Setting an equal value does not
// notify; a change made in place (update()) always notifies, because the
// value cannot tell whether the change made a difference.
//
// Observers connect to changed() and read value() again; they are called on
// the thread that made the change (the main thread, for app state).

#include <sigc++/sigc++.h>

#include <utility>

namespace vellquin {

template <class T>
class Observable {
public:
    Observable() = default;
    explicit Observable(T initial) : value_(std::move(initial)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& value() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

    // Returns whether the value changed (and so whether observers were told).
    bool set(T newValue) {
        if (value_ == newValue) return false;
        value_ = std::move(newValue);
        changed_.emit();
        return true;
    }

    // Changes the value in place and notifies.
    template <class Edit>
    void update(Edit&& edit) {
        std::forward<Edit>(edit)(value_);
        changed_.emit();
    }

    sigc::signal<void()>& changed() { return changed_; }

private:
    T value_{};
    sigc::signal<void()> changed_;
};

} // namespace vellquin
