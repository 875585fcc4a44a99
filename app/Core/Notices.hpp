#pragma once
// What the app has to tell the person about itself that no window of a
// feature shows: a store it cannot write, a folder it set aside or refused.
// Each notice says what happened and what the person can do, and is said
// once: one added again under its key is not repeated. The Manager shows
// them above its page, one label each, in the order they came; each added
// is logged by its key. Main thread only.

#include <sigc++/signal.h>

#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

class Notices {
public:
    struct Notice {
        // What the notice is about ("settings", "assistantsFolder"), so that
        // the same trouble met again adds nothing.
        std::string key;
        std::string text;
    };

    // Adds the notice unless one with the key is there; whether it was added.
    bool add(std::string key, std::string text);
    bool contains(std::string_view key) const;
    const std::vector<Notice>& all() const { return notices_; }
    // After a notice was added.
    sigc::signal<void(const Notice&)>& added() { return added_; }

private:
    std::vector<Notice> notices_;
    sigc::signal<void(const Notice&)> added_;
};

} // namespace vellquin
