#include "Features/Opening/SlackWorkspaceStore.hpp"

#include "Links/SlackWorkspaces.hpp"
#include "Platform/Log.hpp"
#include "Support/FileContents.hpp"
#include "Support/JSONWriter.hpp"

#include <giomm/file.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>


namespace vellquin {

namespace {

// The file's bytes, when it is a regular file within the state file's size
// limit; a FIFO picked by mistake cannot hang the main thread.
std::optional<std::string> readStateFile(const std::filesystem::path& file) {
    FileContents::Result read = FileContents::read(file, SlackWorkspaces::stateFileSizeLimit);
    if (!read.hasBytes()) return std::nullopt;
    return std::move(read.bytes);
}

} // namespace

SlackWorkspaceStore::SlackWorkspaceStore(PreferencesFile& defaults) : chooser(&chooseWithGTK), defaults_(defaults) {
    std::optional<Bytes> kept = defaults_.data(defaultsKey);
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

void SlackWorkspaceStore::findWorkspaces(std::function<void(bool)> done) {
    if (!chooser) {
        if (done) done(false);
        return;
    }
    chooser(panel(), [this, done = std::move(done)](std::optional<std::filesystem::path> file) {
        const bool kept = file && read(*file);
        if (done) done(kept);
    });
}

bool SlackWorkspaceStore::read(const std::filesystem::path& file) {
    std::optional<std::string> bytes = readStateFile(file);
    std::vector<SlackWorkspace> found = bytes ? SlackWorkspaces::parse(*bytes) : std::vector<SlackWorkspace>{};
    if (found.empty()) {
        Log::app().error("no Slack workspaces in " + file.filename().string());
        return false;
    }
    Json array = toJSON(found);
    const std::string text = JSONWriter::line(array);
    workspaces_.set(found);
    defaults_.set(defaultsKey, Bytes(text.begin(), text.end()));
    Log::app().notice("read " + std::to_string(found.size()) + " Slack workspaces");
    return true;
}

void SlackWorkspaceStore::chooseWithGTK(const OpenPanel& panel,
                                        std::function<void(std::optional<std::filesystem::path>)> done) {
    auto dialog = Gtk::FileChooserNative::create(panel.message, Gtk::FileChooser::Action::OPEN, panel.prompt, "Cancel");
    dialog->set_modal(true);
    dialog->set_select_multiple(false);
    auto preselected = Gio::File::create_for_path((panel.startFolder / panel.fileName).string());
    if (preselected->query_exists()) {
        dialog->set_file(preselected);
    } else if (std::filesystem::is_directory(panel.startFolder)) {
        dialog->set_current_folder(Gio::File::create_for_path(panel.startFolder.string()));
    }
    // The dialog keeps itself alive until the person answers.
    auto keep = std::make_shared<Glib::RefPtr<Gtk::FileChooserNative>>(dialog);
    dialog->signal_response().connect([keep, done = std::move(done)](int response) mutable {
        std::optional<std::filesystem::path> chosen;
        if (response == static_cast<int>(Gtk::ResponseType::ACCEPT)) {
            if (auto file = (*keep)->get_file(); file && !file->get_path().empty()) chosen = file->get_path();
        }
        (*keep)->hide();
        auto self = std::move(*keep);
        if (done) done(chosen);
    });
    dialog->show();
}

} // namespace vellquin
