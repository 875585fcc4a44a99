#pragma once
// Where the first-run introduction stands: the step that shows, whether the
// person has reached the end, the side list open inside the kinds step,
// whether a group was made on the way, the number-key tier held now and
// the number-key lessons done.
// One object lives for the life of the process; every showing starts with
// restart(). Nothing of it is stored.
//
// Each property tells its observers only when its value really changes,
// and every operation writes through those same setters, so an operation
// tells only about what it changed. Main thread only.

#include "Support/Observable.hpp"

#include <optional>
#include <string>

namespace vellquin {

class Welcome {
public:
    enum class Beat { here = 0, kinds = 1, keys = 2 };
    static constexpr Beat allBeats[] = {Beat::here, Beat::kinds, Beat::keys};
    // The step of a raw value; nothing for any other number.
    static std::optional<Beat> beatFromRaw(int raw);

    // The side list shown in place of the kinds step.
    struct Aside {
        enum class Kind { apps, screens };
        Kind kind = Kind::apps;
        std::string bundleID; // the app whose screens show; empty for apps

        static Aside apps() { return {}; }
        static Aside screens(std::string bundleID) { return {Kind::screens, std::move(bundleID)}; }
        friend bool operator==(const Aside&, const Aside&) = default;
    };

    Observable<Beat> beat{Beat::here};
    // 1: the numbering modifiers held; 2: with the extra modifier; none.
    Observable<std::optional<int>> heldTier;
    // The keys step's lessons done since the introduction started: the
    // numbering modifiers held once, and a number key pressed with them.
    // They stay done when the keys are let go.
    Observable<bool> heldOnce{false};
    Observable<bool> pressedNumber{false};
    Observable<bool> finished{false};
    Observable<std::optional<Aside>> aside;
    Observable<bool> madeGroup{false};

    // One step forward; past the last step, finished.
    void advance();
    // One level back: the screen list to the app list, the app list closed,
    // else the step before; nothing on the first step.
    void back();
    // What "Skip" does: the side list closes, then the finish shows.
    void skip();
    // Every property back to its initial value.
    void restart();
    // A side list is open or the step is not the first.
    bool canGoBack() const { return aside->has_value() || *beat != Beat::here; }
};

} // namespace vellquin
