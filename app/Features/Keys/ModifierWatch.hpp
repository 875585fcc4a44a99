#pragma once
// Finds out when the person holds the numbering modifiers, so the numbered
// tray icons can show their numbers. It polls the keyboard state: every
// 0.25 s while nothing is held, every 0.08 s while the modifiers are held,
// and reports a tier once they have been held for 0.35 s. Main thread only.

#include "Keys/NumberKeys.hpp"
#include "Support/Executor.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vellquin {

class ModifierWatch {
public:
    // `held` gives the modifiers held now as stored flags; none when the
    // keyboard cannot be read (no X display), which reads as nothing held.
    ModifierWatch(Executor& main, std::function<std::optional<std::uint64_t>()> held);
    ~ModifierWatch();
    ModifierWatch(const ModifierWatch&) = delete;
    ModifierWatch& operator=(const ModifierWatch&) = delete;

    // The tier to show (1 or 2), or none to hide the badges.
    std::function<void(std::optional<int>)> onChange;

    void update(const NumberKeys& keys, bool hasItems);
    void stop();

    // The poll interval in seconds; none while idle.
    std::optional<double> interval() const { return interval_; }

    static constexpr double slowPoll = 0.25;
    static constexpr double fastPoll = 0.08;
    static constexpr double delay = 0.35;

private:
    void start(double every);
    void schedule();
    void tick();
    void report(std::optional<int> tier);

    Executor& main_;
    std::function<std::optional<std::uint64_t>()> held_;
    NumberKeys keys_;
    std::optional<double> interval_;
    Scheduled timer_;
    std::uint64_t generation_ = 0;
    std::optional<Clock::time_point> since_;
    std::optional<int> showing_;
    // Timer callbacks hold this weakly: the timer never keeps the watch alive.
    Lifetime life_;
};

} // namespace vellquin
