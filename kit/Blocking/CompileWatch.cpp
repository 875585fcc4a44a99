/*
 * Turns timed readings of a child's processor time into a verdict on whether its compile still
 * works, and into a progress figure. The constructor fixes the expected cost from the rules' size
 * and starts every mark at the start time. `look` must then be called repeatedly: it alone moves
 * the marks that `fraction` and `seconds` read. The `/proc` parser and the sentence builder are
 * static and share none of this state.
 */
#include "Blocking/CompileWatch.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vellquin {

namespace {

// Measured: the two lists' 13 MB take about 12 s of processor time.
constexpr Duration perMegabyte = std::chrono::seconds(1);

long long wholeSeconds(Duration duration) {
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

} // namespace

CompileWatch::CompileWatch(Clock::time_point started, std::uint64_t rulesSize)
    : started_(started),
      lastLook_(started),
      lastWork_(started),
      expected_(std::max<Duration>(
          std::chrono::duration_cast<Duration>(perMegabyte * (static_cast<double>(rulesSize) / double(1 << 20))),
          std::chrono::milliseconds(100))) {}

// Only a reading above the highest so far counts as work, so a missing or equal one leaves
// `lastWork_` where it was. The limits are tested from the gravest down, since a long stall
// satisfies the waiting test too. With work last seen at 10 s, a look at 12 s says working, at 13
// s waiting and at 30 s stalled.
CompileWatch::Verdict CompileWatch::look(Clock::time_point now, std::optional<Duration> processorTime) {
    lastLook_ = now;
    // What the child spent before the first look (starting, reading its
    // input) tells nothing of the compile's work.
    const bool first = !looked_;
    looked_ = true;
    if (first && processorTime) {
        spent_ = *processorTime;
    } else if (processorTime && *processorTime > spent_) {
        spent_ = *processorTime;
        lastWork_ = now;
    }
    if (now - started_ >= deadline) return Verdict::overdue;
    if (now - lastWork_ >= stallLimit) return Verdict::stalled;
    if (now - lastWork_ >= quietAfter) return Verdict::waiting;
    return Verdict::working;
}

// The curve flattens as time is spent, so an overlong compile still moves a little. With 13 s
// expected, 13 s spent gives about 0.63 and 26 s about 0.86. The constructor's floor of 100 ms
// keeps the divisor above zero for empty rules.
double CompileWatch::fraction() const {
    const double spent = std::chrono::duration<double>(spent_).count();
    const double expected = std::chrono::duration<double>(expected_).count();
    return 1.0 - std::exp(-spent / expected);
}

int CompileWatch::seconds() const { return static_cast<int>(wholeSeconds(lastLook_ - started_)); }

std::optional<std::uint64_t> CompileWatch::processorTicks(std::string_view line) {
    // "pid (name) state ppid …": the name may hold spaces and parentheses,
    // so the fields are counted from the last ")". User time is field 14,
    // system time 15.
    const std::size_t close = line.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(close + 1);
    std::uint64_t total = 0;
    // The field after the name is the third, the state. A line that ends before field 15, or a
    // time with trailing characters such as "12x", gives none rather than a partial sum.
    for (int field = 3; field <= 15; ++field) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        const std::string_view text = rest.substr(0, end);
        if (text.empty()) return std::nullopt;
        if (field >= 14) {
            std::uint64_t ticks = 0;
            const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), ticks);
            if (error != std::errc() || stop != text.data() + text.size()) return std::nullopt;
            total += ticks;
        }
        rest.remove_prefix(end);
    }
    return total;
}

// Any verdict but overdue gets the stall sentence, so call this only for the two that end a child.
std::string CompileWatch::endedSentence(Verdict verdict) {
    std::string text;
    if (verdict == Verdict::overdue) {
        text = "the compile took longer than " + std::to_string(wholeSeconds(deadline) / 60) +
               " minutes and was stopped.";
    } else {
        text = "the compile did no work for " + std::to_string(wholeSeconds(stallLimit)) + " s and was stopped.";
    }
    return text;
}

} // namespace vellquin
