#pragma once
// Recording stand-ins for the desktop: a workspace that writes each call as
// a line and answers from a table, an app source for the catalogues, a
// Shortcut runner that answers at once or when told, and a log catcher.

#include "Features/Opening/AppleShortcutRunning.hpp"
#include "Features/Opening/WorkspaceApps.hpp"
#include "Features/Opening/WorkspaceOpening.hpp"
#include "Support/Log.hpp"

#include "kit/Storage/TemporaryFolder.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vellquin::testing {

class RecordingWorkspace : public WorkspaceOpening {
public:
    // Installed apps: id -> desktop entry path.
    std::map<std::string, std::string> installed;
    // What open(url) answers.
    bool opens = true;
    // Schemes no app takes (canOpen).
    std::set<std::string> unclaimed;
    // The error completions report, at once unless answersLater: then
    // they wait in `pending`.
    std::optional<std::string> completionError;
    bool answersLater = false;
    std::vector<WorkspaceCompletion> pending;
    // What launchRefusal answers.
    std::optional<std::string> refusal;
    std::vector<std::string> calls;

    bool open(const URL& url) override {
        calls.push_back("open " + url.text());
        return opens;
    }
    void open(const std::vector<URL>& urls, const std::string& appPath, const OpenConfiguration& configuration,
              WorkspaceCompletion completion) override {
        std::string line = "open";
        for (const auto& url : urls) line += " " + url.text();
        calls.push_back(line + " with " + appPath + (configuration.activates ? " (front)" : ""));
        answer(std::move(completion));
    }
    void openApplication(const std::string& appPath, const OpenConfiguration& configuration,
                         WorkspaceCompletion completion) override {
        calls.push_back("launch " + appPath + (configuration.activates ? " (front)" : ""));
        answer(std::move(completion));
    }
    std::optional<std::string> launchRefusal() override { return refusal; }
    void answer(WorkspaceCompletion completion) {
        if (!completion) return;
        if (answersLater) return pending.push_back(std::move(completion));
        completion(completionError);
    }
    bool canOpen(const URL& url) override { return !unclaimed.contains(url.schemeLowercased().value_or("")); }
    std::optional<std::string> urlForApplication(const std::string& bundleID) override {
        auto found = installed.find(bundleID);
        if (found == installed.end()) return std::nullopt;
        return found->second;
    }
};

class FakeApps : public WorkspaceApps {
public:
    struct App {
        std::string id;
        std::string name;
    };
    // Desktop entry path -> app; a path not here is no app.
    std::map<std::string, App> entries;
    // Address or file URI text -> default app path and all app paths.
    std::map<std::string, std::string> defaults;
    std::map<std::string, std::vector<std::string>> handlers;
    // id -> path.
    std::map<std::string, std::string> byID;

    std::optional<std::string> urlForApplication(const URL& toOpen) override {
        auto found = defaults.find(toOpen.text());
        if (found == defaults.end()) return std::nullopt;
        return found->second;
    }
    std::vector<std::string> urlsForApplications(const URL& toOpen) override {
        auto found = handlers.find(toOpen.text());
        return found == handlers.end() ? std::vector<std::string>{} : found->second;
    }
    std::optional<std::string> urlForApplication(const std::string& bundleID) override {
        auto found = byID.find(bundleID);
        if (found == byID.end()) return std::nullopt;
        return found->second;
    }
    std::optional<std::string> desktopID(const std::string& appPath) override {
        auto found = entries.find(appPath);
        if (found == entries.end()) return std::nullopt;
        return found->second.id;
    }
    std::string appName(const std::string& appPath) override {
        auto found = entries.find(appPath);
        return found == entries.end() ? std::string() : found->second.name;
    }
};

// Answers every run with `answer`: at once, or when finish() is called.
class FakeShortcutRunner : public AppleShortcutRunning {
public:
    explicit FakeShortcutRunner(AppleShortcutRun answer, bool answersAtOnce)
        : answer_(std::move(answer)), atOnce_(answersAtOnce) {}
    void run(const std::string& name, std::function<void(AppleShortcutRun)> done) override {
        names.push_back(name);
        if (atOnce_) {
            done(answer_);
        } else {
            pending_.push_back(std::move(done));
        }
    }
    void finish() {
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& done : pending) done(answer_);
    }
    std::vector<std::string> names;

private:
    AppleShortcutRun answer_;
    bool atOnce_;
    std::vector<std::function<void(AppleShortcutRun)>> pending_;
};

// The error-level lines logged while it lives.
class LogCatcher {
public:
    LogCatcher() {
        Log::setSink([this](const Log::Line& line) {
            if (line.level == Logger::Level::error) errors.push_back(line.message);
        });
    }
    ~LogCatcher() { Log::setSink(nullptr); }
    LogCatcher(const LogCatcher&) = delete;
    LogCatcher& operator=(const LogCatcher&) = delete;
    std::vector<std::string> errors;
};

inline Bytes keyOf(std::uint8_t fill) { return Bytes(32, fill); }

} // namespace vellquin::testing
