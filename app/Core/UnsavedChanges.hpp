#pragma once
// What the person is told when the disk does not take a change: while a
// write of the library store or of the settings fails, a notice in the
// Manager says which file, why and what to do (naming the folder that
// fails: the support folder, the settings folder, or both), with Try
// Again; it goes once everything is on disk. Said first while the Manager
// is closed, it comes as an alert of the app's own too, with its own Try
// Again. A change refused with nothing changed (another bar's file, a
// bar's removal) is a notice of its own, until the person dismisses it.
// Before quitting, beforeQuit() tries every write once more, the
// settings' too, and gives the question's text while something is still
// not on disk. (Settings that could not be read at all are never written
// this run: AppSettings::unsavedNotice says so.)
//
// While the notice shows it is looked at again every second, so one write
// that goes through (space freed, the folder writable again) takes it away.
// Main thread only.

#include "Core/Notices.hpp"
#include "Support/Executor.hpp"
#include "Support/Lifetime.hpp"

#include <sigc++/connection.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

class AppSettings;
class LibraryStore;

class UnsavedChanges {
public:
    static constexpr std::string_view noticeKey = "unsavedChanges";
    static constexpr std::string_view refusedKey = "changeNotSaved";

    // `settings` may be null; everything given outlives this.
    UnsavedChanges(LibraryStore& store, AppSettings* settings, Notices& notices, Executor& executor,
                   std::filesystem::path folder);
    ~UnsavedChanges();
    UnsavedChanges(const UnsavedChanges&) = delete;
    UnsavedChanges& operator=(const UnsavedChanges&) = delete;

    // Whether the Manager's window shows; an alert is shown when it does not.
    std::function<bool()> managerShows;
    // An alert of the app's own; `action` (none: only closing) is offered
    // beside closing it, under `actionLabel`.
    std::function<void(const std::string& heading, const std::string& text, const std::string& actionLabel,
                       std::function<void()> action)>
        alert;

    // Follows the stores from now on, telling what already failed.
    void start();
    // Looks again at what is not on disk: the library store tells it, the
    // settings' file calls it after a write that failed.
    void update();
    // Every write tried once more (Try Again).
    void retry();
    // Before quitting: every write tried once more; the question's text when
    // something is still not on disk, else none.
    std::optional<std::string> beforeQuit();
    // Each write still failing, the library store's and the settings', in
    // its words.
    std::vector<std::string> failures() const;
    // The folders those writes fail in: the support folder, the settings'.
    std::vector<std::filesystem::path> failingFolders() const;

    static constexpr std::string_view heading = "Changes Not Saved";
    static constexpr std::string_view quitHeading = "Quit Without Saving?";
    // The notice: the failures, what Vellquin does and what to do, naming
    // the folders they fail in.
    static std::string noticeText(const std::vector<std::string>& failures,
                                  const std::vector<std::filesystem::path>& folders);
    static std::string refusedText(const std::string& failure, const std::filesystem::path& folder);
    static std::string quitText(const std::vector<std::string>& failures,
                                const std::vector<std::filesystem::path>& folders);

private:
    // The settings' failed write, unless the file never read (it is then
    // never written, and told apart).
    std::optional<std::string> settingsFailure() const;
    void refused(const std::string& failure);
    void recheckLater();

    LibraryStore& store_;
    AppSettings* settings_;
    Notices& notices_;
    Executor& executor_;
    const std::filesystem::path folder_;
    std::vector<sigc::connection> connections_;
    std::optional<Scheduled> recheck_;
    Lifetime alive_;
};

} // namespace vellquin
