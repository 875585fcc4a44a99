/*
 * Polls the modifiers through a chain of one-shot timers and turns the readings into tier changes
 * for onChange. update() starts or stops the chain, and each tick sets the pace of the next one.
 * The generation number ties a pending timer to the start() that made it.
 */
#include "Features/Keys/ModifierWatch.hpp"

namespace vellquin {

ModifierWatch::ModifierWatch(Executor& main, std::function<std::optional<std::uint64_t>()> held)
    : main_(main), held_(std::move(held)) {}

ModifierWatch::~ModifierWatch() { timer_.cancel(); }

void ModifierWatch::update(const NumberKeys& keys, bool hasItems) {
    keys_ = keys;
    if (keys_.flags && hasItems) {
        start(slowPoll);
    } else {
        stop();
    }
}

void ModifierWatch::stop() {
    timer_.cancel();
    interval_.reset();
    ++generation_;
    since_.reset();
    report(std::nullopt);
}

void ModifierWatch::start(double every) {
    if (interval_ && *interval_ == every) return;
    timer_.cancel();
    interval_ = every;
    // A callback left from the earlier pace sees another number and returns, so two chains never
    // tick side by side.
    ++generation_;
    schedule();
}

void ModifierWatch::schedule() {
    const std::uint64_t generation = generation_;
    timer_ = main_.postAfter(life_, seconds(*interval_), [this, generation] {
        ModifierWatch& watch = *this;
        if (watch.generation_ != generation) return;
        watch.tick();
        // A tick that changed the pace or stopped has scheduled (or not)
        // for itself; otherwise the same pace goes on.
        if (watch.generation_ == generation && watch.interval_) watch.schedule();
    });
}

void ModifierWatch::tick() {
    const std::optional<std::uint64_t> held = held_ ? held_() : std::nullopt;
    const std::optional<int> tier = held ? keys_.tier(*held) : std::nullopt;
    if (!tier) {
        since_.reset();
        report(std::nullopt);
        start(slowPoll);
        return;
    }
    start(fastPoll);
    if (!since_) since_ = main_.now();
    // The wait holds only while nothing shows; a change of tier during a shown hold is reported at
    // once. At 0.08 s a tick, 0.32 s is still too short, so the fifth tick after the first
    // sighting reports.
    if (!showing_ && main_.now() - *since_ < seconds(delay)) return;
    report(tier);
}

void ModifierWatch::report(std::optional<int> tier) {
    if (tier == showing_) return;
    showing_ = tier;
    if (onChange) onChange(tier);
}

} // namespace vellquin
