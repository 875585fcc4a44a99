#pragma once
// What the app has to tell the person about itself that no window of a
// feature shows: a store it cannot write, a folder it set aside or refused.
// Each notice says what happened and what the person can do, and is said
// once: one added again under its key is not repeated. The Manager shows
// them above its page, one label each (with its button, when it has an
// action), in the order they came; each added is logged by its key. A
// notice about something that passes (a write that failed, then went
// through) is replaced while it lasts and removed after. Main thread only.

#include <sigc++/signal.h>

#include <functional>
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
        // The button beside it ("Try Again") and what it does; none when
        // the label is empty.
        std::string actionLabel;
        std::function<void()> action;
        // Whether it brings the Manager forward as it comes; one said in an
        // alert of its own while the Manager is closed does not.
        bool opensManager = true;
    };

    // Adds the notice unless one with the key is there; whether it was added.
    bool add(std::string key, std::string text);
    bool add(Notice notice);
    // Puts `notice` in place of the one with its key, or adds it.
    void replace(Notice notice);
    // Takes the notice with the key away; whether there was one.
    bool remove(std::string_view key);
    bool contains(std::string_view key) const;
    const Notice* find(std::string_view key) const;
    const std::vector<Notice>& all() const { return notices_; }
    // After a notice was added.
    sigc::signal<void(const Notice&)>& added() { return added_; }
    // After a notice was replaced or removed.
    sigc::signal<void()>& changed() { return changed_; }

private:
    std::vector<Notice> notices_;
    sigc::signal<void(const Notice&)> added_;
    sigc::signal<void()> changed_;
};

} // namespace vellquin
