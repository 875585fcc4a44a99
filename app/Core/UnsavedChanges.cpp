/*
 * Keeps one standing notice in step with the failed writes of the library store and the settings.
 * Store signals, the timer, Try Again and the quit check all go through update(), which asks both
 * afresh instead of keeping a list, then puts up, rewrites or removes the notice. Refused changes
 * take a path of their own, since nothing of them waits to be written. Set managerShows and alert
 * before start(), which may already report a failure.
 */
#include "Core/UnsavedChanges.hpp"

#include "Core/AppSettings.hpp"
#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"

namespace vellquin {

namespace {

// While something is not on disk, how often it is looked at again.
constexpr double recheckInterval = 1.0;

std::string joined(const std::vector<std::string>& failures) {
    std::string text;
    for (const std::string& failure : failures) {
        if (!text.empty()) text += ' ';
        text += failure;
    }
    return text;
}

// Expects at least one folder. Three are named as "a, b and c": a comma before the second, "and"
// before the last.
std::string whatToDo(const std::vector<std::filesystem::path>& folders) {
    std::string named;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (i > 0) named += i + 1 == folders.size() ? " and " : ", ";
        named += folders[i].string();
    }
    return std::string("Make room on the disk, or make sure the ") + (folders.size() > 1 ? "folders " : "folder ") +
           named + " and the files in " + (folders.size() > 1 ? "them" : "it") + " can be written";
}

} // namespace

UnsavedChanges::UnsavedChanges(LibraryStore& store, AppSettings* settings, Notices& notices, Executor& executor,
                               std::filesystem::path folder)
    : store_(store), settings_(settings), notices_(notices), executor_(executor), folder_(std::move(folder)) {}

UnsavedChanges::~UnsavedChanges() {
    // Ended first, so that neither a recheck nor an alert's Try Again still open reaches the
    // object.
    alive_.end();
    if (recheck_) recheck_->cancel();
    for (sigc::connection& connection : connections_) connection.disconnect();
}

void UnsavedChanges::start() {
    connections_.push_back(store_.unsavedChanged().connect([this] { update(); }));
    connections_.push_back(store_.writeRefused().connect([this](const std::string& failure) { refused(failure); }));
    // A write that failed before the connections were made is picked up here.
    update();
}

std::optional<std::string> UnsavedChanges::settingsFailure() const {
    if (!settings_ || settings_->file().readError()) return std::nullopt;
    return settings_->file().lastSaveError();
}

std::vector<std::string> UnsavedChanges::failures() const {
    std::vector<std::string> now = store_.unsaved();
    if (std::optional<std::string> failed = settingsFailure()) now.push_back(*failed);
    return now;
}

// Tests the same two conditions as failures(), so there is a folder to name whenever there is a
// failure to tell.
std::vector<std::filesystem::path> UnsavedChanges::failingFolders() const {
    std::vector<std::filesystem::path> folders;
    if (!store_.unsaved().empty()) folders.push_back(folder_);
    if (settingsFailure()) folders.push_back(settings_->file().path().parent_path());
    return folders;
}

void UnsavedChanges::update() {
    const std::vector<std::string> now = failures();
    if (now.empty()) {
        if (notices_.remove(noticeKey)) Log::store().notice("every change is on disk again");
        return;
    }
    // Asked before replace() puts the notice up. The rechecks that follow refresh the text without
    // another alert; after everything was saved, the next failure counts as first again.
    const bool first = !notices_.contains(noticeKey);
    Notices::Notice notice;
    notice.key = std::string(noticeKey);
    notice.text = noticeText(now, failingFolders());
    notice.actionLabel = "Try Again";
    notice.action = [this] { retry(); };
    // Told where the person looks: the Manager when it shows, else an alert
    // of its own with its own Try Again, the notice waiting in the Manager.
    const bool shows = managerShows && managerShows();
    notice.opensManager = false;
    notices_.replace(notice);
    if (first && !shows && alert) {
        // The alert can stay open longer than this object lives, so its action checks the token
        // first.
        alert(std::string(heading), notice.text, notice.actionLabel, [this, alive = alive_.token()] {
            if (alive) retry();
        });
    }
    recheckLater();
}

void UnsavedChanges::recheckLater() {
    // One recheck waits at a time, however many signals call update() meanwhile.
    if (recheck_) return;
    recheck_ = executor_.postAfter(alive_, seconds(recheckInterval), [this] {
        // Cleared before update(), which could not schedule the next look while this one still
        // counted as waiting. The chain ends when update() finds nothing failing.
        recheck_.reset();
        update();
    });
}

void UnsavedChanges::refused(const std::string& failure) {
    Notices::Notice notice;
    notice.key = std::string(refusedKey);
    notice.text = refusedText(failure, folder_);
    notice.actionLabel = "Dismiss";
    notice.action = [this] { notices_.remove(refusedKey); };
    notice.opensManager = false;
    const bool shows = managerShows && managerShows();
    notices_.replace(notice);
    // Unlike a failed write, each refusal alerts while the Manager is closed, even if an earlier
    // refusal's notice is still up. There is nothing to retry, hence no action.
    if (!shows && alert) alert(std::string(heading), notice.text, {}, nullptr);
}

void UnsavedChanges::retry() {
    store_.retryWrites();
    if (settings_) settings_->flush();
    update();
}

std::optional<std::string> UnsavedChanges::beforeQuit() {
    store_.retryWrites();
    if (settings_) settings_->flush();
    // Brings the notice in line with the retried writes, so it is current if the person decides
    // not to quit.
    update();
    // A settings file that could not be read is never written, so nothing
    // of it waits.
    const std::vector<std::string> now = failures();
    if (now.empty()) return std::nullopt;
    return quitText(now, failingFolders());
}

std::string UnsavedChanges::noticeText(const std::vector<std::string>& failures,
                                       const std::vector<std::filesystem::path>& folders) {
    return joined(failures) +
           " Vellquin keeps your changes and saves them as soon as it can; until then they would be lost if it "
           "quits. " +
           whatToDo(folders) + ", then choose Try Again.";
}

std::string UnsavedChanges::refusedText(const std::string& failure, const std::filesystem::path& folder) {
    return failure + " That change was not made. " + whatToDo({folder}) + ", then make it again.";
}

std::string UnsavedChanges::quitText(const std::vector<std::string>& failures,
                                     const std::vector<std::filesystem::path>& folders) {
    return joined(failures) + " If Vellquin quits now, changes that are not saved are lost. " + whatToDo(folders) +
           ", then choose Try Again.";
}

} // namespace vellquin
