#pragma once
// What the drop panel shows and the new shortcuts that wait in it. Links and
// files handed to the app (`vellquin URL-or-FILE`, "Open With Vellquin", a
// drop on the panel) become drafts; the inbox turns them into shortcuts that
// wait until the person presses Add, and then puts them on the showing bar
// and moves them, one by one, to the bar the person chose.
//
// While a question waits (asking), a new drag does not throw it away and new
// drops join it; the bar and the menu-bar switch the person chose stay. One
// inbox lives as long as the app. Main thread only.

#include "Features/Opening/TargetFactory.hpp"
#include "Library/Bar.hpp"
#include "Library/Shortcut.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/Observable.hpp"

#include <optional>
#include <vector>

namespace vellquin {

class DropInbox {
public:
    class State {
    public:
        enum class Kind { inviting, asking, added };

        // Nothing waits: the panel invites a drop.
        static State inviting() { return State(Kind::inviting, {}, 0); }
        // The shortcuts wait; the panel asks where they go.
        static State asking(std::vector<Shortcut> items) { return State(Kind::asking, std::move(items), 0); }
        // The last Add put `count` shortcuts into the library.
        static State added(int count) { return State(Kind::added, {}, count); }

        Kind kind() const { return kind_; }
        // The waiting shortcuts, for asking.
        const std::vector<Shortcut>& items() const { return items_; }
        // For added.
        int count() const { return count_; }

        friend bool operator==(const State&, const State&) = default;

    private:
        State(Kind kind, std::vector<Shortcut> items, int count)
            : kind_(kind), items_(std::move(items)), count_(count) {}
        Kind kind_;
        std::vector<Shortcut> items_;
        int count_;
    };

    DropInbox() = default;
    DropInbox(const DropInbox&) = delete;
    DropInbox& operator=(const DropInbox&) = delete;

    const State& state() const { return state_.value(); }
    bool isAsking() const { return state().kind() == State::Kind::asking; }
    // The bar the waiting shortcuts go to; absent means the showing bar.
    const std::optional<ID<Bar>>& barID() const { return barID_.value(); }
    void setBarID(std::optional<ID<Bar>> bar) { barID_.set(std::move(bar)); }
    // Whether the waiting shortcuts get their own tray items.
    bool showsInMenuBar() const { return showsInMenuBar_.value(); }
    void setShowsInMenuBar(bool shows) { showsInMenuBar_.set(shows); }

    // Each told only on a real change.
    sigc::signal<void()>& stateChanged() { return state_.changed(); }
    sigc::signal<void()>& barIDChanged() { return barID_.changed(); }
    sigc::signal<void()>& showsInMenuBarChanged() { return showsInMenuBar_.changed(); }

    // A drag reached the app: unless asking, back to the invitation.
    void invite();
    // New drafts, aimed at `bar` (the showing bar) unless a question already
    // waits, which they then join.
    void ask(const std::vector<TargetFactory::Draft>& drafts, std::optional<ID<Bar>> bar);
    // Leaves one waiting shortcut out; with none left, the invitation.
    void remove(ID<Shortcut> id);
    // Cancel: nothing waits any more.
    void cancel();
    // Add: the waiting shortcuts go into the library; how many (0 when
    // nothing waited, or when they would go to the showing bar while it is
    // held after a damaged file: then nothing changes and they still wait).
    int add(LibraryStore& store);

private:
    Observable<State> state_{State::inviting()};
    Observable<std::optional<ID<Bar>>> barID_;
    Observable<bool> showsInMenuBar_{false};
    std::vector<Shortcut> pending_;
};

} // namespace vellquin
