#include "Features/Proposals/ProposalFiles.hpp"

#include "Core/DocumentFile.hpp"
#include "Platform/Log.hpp"
#include "Storage/AtomicFile.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/DecodingError.hpp"

#include <giomm/file.h>
#include <giomm/liststore.h>
#include <gtkmm/application.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/messagedialog.h>
#include <glibmm/main.h>
#include <glibmm/uriutils.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace vellquin::ProposalFiles {

namespace {

constexpr const char* portableChoiceID = "portable";

Glib::RefPtr<Gtk::FileFilter> documentFilter() {
    auto filter = Gtk::FileFilter::create();
    filter->set_name("Vellquin documents");
    std::string pattern = "*.";
    pattern += Proposal::fileExtension;
    filter->add_pattern(pattern);
    return filter;
}

Gtk::Window* windowInFront() {
    auto application = Gtk::Application::get_default();
    auto gtk = std::dynamic_pointer_cast<Gtk::Application>(application);
    return gtk ? gtk->get_active_window() : nullptr;
}

void runSavePanel(const SaveRequest& request, SaveAnswer answer) {
    auto dialog = Gtk::FileChooserNative::create(request.message, Gtk::FileChooser::Action::SAVE, "Save", "Cancel");
    if (Gtk::Window* parent = windowInFront()) dialog->set_transient_for(*parent);
    dialog->set_modal(true);
    dialog->add_filter(documentFilter());
    std::string name = request.fileName;
    name += '.';
    name += Proposal::fileExtension;
    dialog->set_current_name(name);
    dialog->add_choice(portableChoiceID, portableChoice);
    dialog->set_choice(portableChoiceID, "false");
    auto keep = std::make_shared<Glib::RefPtr<Gtk::FileChooserNative>>(dialog);
    dialog->signal_response().connect([keep, answer](int response) {
        std::optional<std::filesystem::path> file;
        bool portable = false;
        if (response == Gtk::ResponseType::ACCEPT) {
            if (auto chosen = (*keep)->get_file(); chosen && !chosen->get_path().empty()) file = chosen->get_path();
            portable = (*keep)->get_choice(portableChoiceID) == "true";
        }
        keep->reset();
        answer(file, portable);
    });
    dialog->show();
}

void runOpenPanel(OpenAnswer answer) {
    auto dialog = Gtk::FileChooserNative::create(openMessage, Gtk::FileChooser::Action::OPEN, "Open", "Cancel");
    if (Gtk::Window* parent = windowInFront()) dialog->set_transient_for(*parent);
    dialog->set_modal(true);
    dialog->set_select_multiple(false);
    dialog->add_filter(documentFilter());
    auto keep = std::make_shared<Glib::RefPtr<Gtk::FileChooserNative>>(dialog);
    dialog->signal_response().connect([keep, answer](int response) {
        std::optional<std::filesystem::path> file;
        if (response == Gtk::ResponseType::ACCEPT) {
            if (auto chosen = (*keep)->get_file(); chosen && !chosen->get_path().empty()) file = chosen->get_path();
        }
        keep->reset();
        answer(file);
    });
    dialog->show();
}

void showAlert(const std::string& title, const std::string& text) {
    Gtk::Window* parent = windowInFront();
    auto* dialog = parent ? new Gtk::MessageDialog(*parent, title, false, Gtk::MessageType::WARNING,
                                                   Gtk::ButtonsType::OK, true)
                          : new Gtk::MessageDialog(title, false, Gtk::MessageType::WARNING, Gtk::ButtonsType::OK, true);
    dialog->set_secondary_text(text);
    dialog->set_hide_on_close(true);
    dialog->signal_response().connect([dialog](int) {
        dialog->hide();
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
    });
    dialog->show();
}

std::string quotedName(const std::string& name) {
    std::string text = "\u201C";
    text += name;
    text += "\u201D";
    return text;
}

// The save panel, then the document for the chosen portable choice,
// encoded and written; an alert when that fails.
void save(const std::string& name, const std::string& message, std::function<Proposal(bool portable)> make) {
    panels().save({name, message}, [make](std::optional<std::filesystem::path> file, bool portable) {
        if (!file) return;
        std::string reason;
        try {
            if (std::error_code error = write(*file, make(portable))) reason = error.message();
        } catch (const std::exception& error) {
            reason = error.what();
        }
        if (reason.empty()) return;
        Log::app().error("could not write " + file->filename().string() + ": " + reason);
        panels().alert("The document could not be written.", reason);
    });
}

} // namespace

std::string Failure::describe(const std::string& fileName) {
    std::string text = quotedName(fileName);
    text += " could not be read.";
    return text;
}

bool isDocument(const std::string& pathOrURI) {
    std::string path = pathOrURI;
    if (std::string scheme = Glib::uri_parse_scheme(pathOrURI); !scheme.empty()) {
        std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
        if (scheme != "file") return false;
        path = Gio::File::create_for_uri(pathOrURI)->get_path();
        if (path.empty()) return false;
    }
    return DocumentFile::hasProposalExtension(path);
}

std::string explain(const std::exception& error) {
    if (const auto* decoding = dynamic_cast<const DecodingError*>(&error)) {
        if (decoding->kind() == DecodingError::Kind::keyNotFound) {
            std::string text = "It is missing ";
            text += quotedName(decoding->key());
            text += ".";
            return text;
        }
        return decoding->detail();
    }
    return error.what();
}

Proposal ready(const std::filesystem::path& file) {
    const std::string fileName = file.filename().string();
    DocumentFile::Result read = DocumentFile::read(file);
    if (read.error) throw Failure(fileName, DocumentFile::explain(fileName, read.error));
    try {
        return Proposal::decode(read.bytes);
    } catch (const std::exception& error) {
        throw Failure(fileName, explain(error));
    }
}

void open(const std::filesystem::path& file,
          const std::function<void(Proposal proposal, const std::string& fileName)>& present,
          const std::function<void(const std::string& title, const std::string& text)>& alert) {
    try {
        Proposal proposal = ready(file);
        const std::string fileName = file.filename().string();
        Log::app().notice("opened " + fileName + " for review");
        if (present) present(std::move(proposal), fileName);
    } catch (const Failure& failure) {
        std::string line = "could not read ";
        line += failure.fileName();
        line += ": ";
        line += failure.underlying();
        Log::app().error(line);
        if (alert) alert(failure.description(), failure.underlying());
    }
}

std::string source() {
    std::string text = "Vellquin ";
    text += VELLQUIN_VERSION;
    return text;
}

std::optional<Proposal> barDocument(const Bar& bar, LibraryStore& store, bool portable) {
    std::optional<Library> library = store.library(bar.id);
    if (!library) return std::nullopt;
    return Proposal::exportBars({{bar, std::move(*library)}}, store.sessions(), portable, source(), bar.name);
}

std::string shortcutName(const Shortcut& shortcut) {
    return shortcut.name.empty() ? std::string(title(shortcut.target.kind())) : shortcut.name;
}

Proposal shortcutDocument(const Shortcut& shortcut, LibraryStore& store, bool portable) {
    return Proposal::exportShortcut(shortcut, store.sessions(), portable, source(), shortcutName(shortcut));
}

std::error_code write(const std::filesystem::path& file, const Proposal& document) {
    return AtomicFile::write(file, document.encoded());
}

Panels& panels() {
    static Panels shared{runSavePanel, runOpenPanel, showAlert};
    return shared;
}

void chooseAndOpen(std::function<void(const std::filesystem::path&)> open) {
    panels().open([open](std::optional<std::filesystem::path> file) {
        if (file) open(*file);
    });
}

void exportBar(const Bar& bar, LibraryStore& store) {
    // Read first: a bar whose file does not read has nothing to export.
    if (!store.library(bar.id)) {
        panels().alert(quotedName(bar.name) + " could not be read.",
                       "Its file would not open, so there is nothing to export.");
        return;
    }
    std::string message = "Export the shortcuts on ";
    message += quotedName(bar.name);
    message += " as a document.";
    save(bar.name, message, [bar, &store](bool portable) {
        std::optional<Proposal> document = barDocument(bar, store, portable);
        if (!document) throw std::runtime_error("Its file would not open.");
        return *document;
    });
}

void exportShortcut(const Shortcut& shortcut, LibraryStore& store) {
    const std::string name = shortcutName(shortcut);
    std::string message = "Export ";
    message += quotedName(name);
    message += " as a document that adds it to a bar.";
    save(name, message, [shortcut, &store](bool portable) { return shortcutDocument(shortcut, store, portable); });
}

} // namespace vellquin::ProposalFiles
