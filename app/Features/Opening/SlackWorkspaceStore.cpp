/*
 * Keeps a list of workspaces in memory and as JSON in the preferences. The constructor loads the
 * stored list; findWorkspaces shows the panel through the replaceable chooser and passes the
 * chosen file to read, which replaces both copies. The chooser answers through a callback, so the
 * result travels on to done and not back to the caller. A reading that finds nothing changes
 * neither copy.
 */
#include "Features/Opening/SlackWorkspaceStore.hpp"

#include "Links/SlackWorkspaces.hpp"
#include "Platform/Log.hpp"
#include "Support/FileContents.hpp"
#include "Support/JSONWriter.hpp"
#include "UI/Dialogs.hpp"

#include <giomm/file.h>


namespace vellquin {

namespace {

// The file's bytes, when it is a regular file within the state file's size
// limit; a FIFO picked by mistake cannot hang the main thread.
std::optional<std::string> readStateFile(const std::filesystem::path& file) {
    // A failed reading of whatever cause becomes nothing here, so callers have one case to handle.
    FileContents::Result read = FileContents::read(file, SlackWorkspaces::stateFileSizeLimit);
    if (!read.hasBytes()) return std::nullopt;
    return std::move(read.bytes);
}

} // namespace

SlackWorkspaceStore::SlackWorkspaceStore(PreferencesFile& defaults) : chooser(&chooseWithGTK), defaults_(defaults) {
    std::optional<Bytes> kept = defaults_.data(defaultsKey);
    // Without a stored value the list simply starts empty.
    if (!kept) return;
    try {
        Json json = JSONReader::parse(std::string_view(reinterpret_cast<const char*>(kept->data()), kept->size()));
        workspaces_.set(JSONReader(json).as<std::vector<SlackWorkspace>>());
    } catch (const DecodingError&) {
        // Left stored as it is until a new reading replaces it.
    }
}

SlackWorkspaceStore::OpenPanel SlackWorkspaceStore::panel() {
    const std::string fileName(SlackWorkspaces::stateFileName);
    return {SlackWorkspaces::stateDirectory(), fileName,
            "Choose Slack's " + fileName +
                " so Vellquin can read which workspaces you are in. It is read once and nothing is sent anywhere.",
            "Read"};
}

void SlackWorkspaceStore::findWorkspaces(Gtk::Window* parent, std::function<void(bool)> done) {
    // An unset chooser still answers, with false, so the caller is not left waiting for done.
    if (!chooser) {
        if (done) done(false);
        return;
    }
    OpenPanel shown = panel();
    shown.parent = parent;
    chooser(shown, [this, done = std::move(done)](std::optional<std::filesystem::path> file) {
        // A cancelled choice leaves file empty; read is then skipped, and done gets false without
        // an error line in the log.
        const bool kept = file && read(*file);
        if (done) done(kept);
    });
}

bool SlackWorkspaceStore::read(const std::filesystem::path& file) {
    std::optional<std::string> bytes = readStateFile(file);
    // An unreadable file and one without workspaces both end as an empty list, and so share the
    // error path below.
    std::vector<SlackWorkspace> found = bytes ? SlackWorkspaces::parse(*bytes) : std::vector<SlackWorkspace>{};
    if (found.empty()) {
        Log::app().error("no Slack workspaces in " + file.filename().string());
        return false;
    }
    // Stored in the shape the constructor decodes: one JSON array, written as a single line of
    // bytes. A change to the format has to be made in both places.
    Json array = toJSON(found);
    const std::string text = JSONWriter::line(array);
    workspaces_.set(found);
    defaults_.set(defaultsKey, Bytes(text.begin(), text.end()));
    Log::app().notice("read " + std::to_string(found.size()) + " Slack workspaces");
    return true;
}

void SlackWorkspaceStore::chooseWithGTK(const OpenPanel& panel,
                                        std::function<void(std::optional<std::filesystem::path>)> done) {
    Dialogs::Choose request;
    request.title = "Find Workspaces";
    request.message = panel.message;
    request.acceptLabel = panel.prompt;
    request.startFolder = panel.startFolder.string();
    request.selected = (panel.startFolder / panel.fileName).string();
    Dialogs::chooseFiles(panel.parent, request, [done = std::move(done)](std::vector<Glib::RefPtr<Gio::File>> files) {
        std::optional<std::filesystem::path> chosen;
        // Just the first file counts. One without a local path is answered like a cancelled
        // choice.
        if (!files.empty() && !files.front()->get_path().empty()) chosen = files.front()->get_path();
        if (done) done(chosen);
    });
}

} // namespace vellquin
