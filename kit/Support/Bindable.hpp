#pragma once
// One stored value as a control binds to it: how it reads now, how a
// person's change is written, and how to be told it may have changed. The
// value's owner makes it (AppSettings::bindable, the login item, the
// updater); a bound control shows read() at once and after each change,
// writes through write(), and reads again after its own write, so a value
// the owner refused shows as it stayed. Main thread only.

#include <sigc++/connection.h>

#include <functional>

namespace vellquin {

template <class T>
struct Bindable {
    std::function<T()> read;
    std::function<void(T)> write;
    // Calls the function after each change of the value until the returned
    // connection is ended.
    std::function<sigc::connection(std::function<void()>)> follow;
};

} // namespace vellquin
