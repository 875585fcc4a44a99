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

std::string whatToDo(const std::filesystem::path& folder) {
    return "Make room on the disk, or make sure the folder " + folder.string() + " can be written";
}

} // namespace

UnsavedChanges::UnsavedChanges(LibraryStore& store, AppSettings* settings, Notices& notices, Executor& executor,
                               std::filesystem::path folder)
    : store_(store), settings_(settings), notices_(notices), executor_(executor), folder_(std::move(folder)) {}

UnsavedChanges::~UnsavedChanges() {
    alive_.end();
    if (recheck_) recheck_->cancel();
    for (sigc::connection& connection : connections_) connection.disconnect();
}

void UnsavedChanges::start() {
    connections_.push_back(store_.unsavedChanged().connect([this] { update(); }));
    connections_.push_back(store_.writeRefused().connect([this](const std::string& failure) { refused(failure); }));
    update();
}

std::vector<std::string> UnsavedChanges::failures() const {
    return store_.unsaved();
}

void UnsavedChanges::update() {
    const std::vector<std::string> now = failures();
    if (now.empty()) {
        if (notices_.remove(noticeKey)) Log::store().notice("every change is on disk again");
        return;
    }
    const bool first = !notices_.contains(noticeKey);
    Notices::Notice notice;
    notice.key = std::string(noticeKey);
    notice.text = noticeText(now, folder_);
    notice.actionLabel = "Try Again";
    notice.action = [this] { retry(); };
    // Told where the person looks: the Manager when it shows, else an alert
    // of its own, the notice waiting in the Manager.
    const bool shows = managerShows && managerShows();
    notice.opensManager = false;
    notices_.replace(notice);
    if (first && !shows && alert) alert(std::string(heading), notice.text);
    recheckLater();
}

void UnsavedChanges::recheckLater() {
    if (recheck_) return;
    recheck_ = executor_.postAfter(alive_, seconds(recheckInterval), [this] {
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
    if (!shows && alert) alert(std::string(heading), notice.text);
}

void UnsavedChanges::retry() {
    store_.retryWrites();
    if (settings_) settings_->flush();
    update();
}

std::optional<std::string> UnsavedChanges::beforeQuit() {
    store_.retryWrites();
    if (settings_) settings_->flush();
    update();
    std::vector<std::string> now = failures();
    // The settings' failure has its notice of its own (AppSettings); a file
    // that could not be read is never written, so nothing of it waits.
    if (settings_ && !settings_->file().readError()) {
        if (std::optional<std::string> failed = settings_->file().lastSaveError()) now.push_back(*failed);
    }
    if (now.empty()) return std::nullopt;
    return quitText(now, folder_);
}

std::string UnsavedChanges::noticeText(const std::vector<std::string>& failures, const std::filesystem::path& folder) {
    return joined(failures) +
           " Vellquin keeps your changes and saves them as soon as it can; until then they would be lost if it "
           "quits. " +
           whatToDo(folder) + ", then choose Try Again.";
}

std::string UnsavedChanges::refusedText(const std::string& failure, const std::filesystem::path& folder) {
    return failure + " That change was not made. " + whatToDo(folder) + ", then make it again.";
}

std::string UnsavedChanges::quitText(const std::vector<std::string>& failures, const std::filesystem::path& folder) {
    return joined(failures) + " If Vellquin quits now, changes that are not saved are lost. " + whatToDo(folder) +
           ", then choose Try Again.";
}

} // namespace vellquin
