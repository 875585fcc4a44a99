#pragma once
// Running an Apple Shortcut by its name. The Shortcuts events service does
// not exist on Linux: ShortcutsEvents, the runner the app uses, answers
// `unavailable` at once, and the opener then hands the run link to the
// system like any other address.

#include <functional>
#include <string>
#include <variant>

namespace vellquin {

class AppleShortcutRun {
public:
    enum class Kind { failed, ran, unavailable, notFound, cancelled };

    static AppleShortcutRun failed(std::string sentence) { return {Kind::failed, std::move(sentence)}; }
    static AppleShortcutRun ran() { return {Kind::ran, {}}; }
    static AppleShortcutRun unavailable() { return {Kind::unavailable, {}}; }
    static AppleShortcutRun notFound() { return {Kind::notFound, {}}; }
    static AppleShortcutRun cancelled() { return {Kind::cancelled, {}}; }

    Kind kind() const { return kind_; }
    // The sentence to show; empty unless failed.
    const std::string& sentence() const { return sentence_; }

    friend bool operator==(const AppleShortcutRun&, const AppleShortcutRun&) = default;

private:
    AppleShortcutRun(Kind kind, std::string sentence) : kind_(kind), sentence_(std::move(sentence)) {}
    Kind kind_;
    std::string sentence_;
};

class AppleShortcutRunning {
public:
    virtual ~AppleShortcutRunning() = default;
    // Runs the Shortcut and calls done once, on the main thread, with the
    // result: later, or before run returns when the answer is known at once.
    virtual void run(const std::string& name, std::function<void(AppleShortcutRun)> done) = 0;
};

// The app's runner: no Shortcuts service here, so every run is unavailable.
class ShortcutsEvents : public AppleShortcutRunning {
public:
    void run(const std::string& name, std::function<void(AppleShortcutRun)> done) override;
};

} // namespace vellquin
