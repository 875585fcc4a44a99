/*
 * Carries proposal documents between disk, the library store and the desktop's dialogs. An import
 * goes from the open panel to reading and decoding, and ends either in the caller's presenter or
 * in one log line and an alert. An export asks for a file and the portable choice first, and
 * builds, encodes and writes the document only once the panel has answered. Nothing here keeps
 * state of its own: panels, store and callbacks are passed in, and the callbacks given to a panel
 * hold copies of what they need except the store, which they refer to.
 */
#include "Features/Proposals/ProposalFiles.hpp"

#include "Core/DocumentFile.hpp"
#include "Links/OpenedItem.hpp"
#include "Platform/Log.hpp"
#include "Storage/AtomicFile.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/DecodingError.hpp"
#include "Support/PlainText.hpp"
#include "UI/Dialogs.hpp"

#include <giomm/file.h>
#include <glibmm/uriutils.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>

namespace vellquin::ProposalFiles {

namespace {

Dialogs::FileFilter documentFilter() {
    std::string pattern = "*.";
    pattern += Proposal::fileExtension;
    return {"Vellquin documents", {pattern}};
}

// The answer is called for a cancelled panel too, with no file and the portable choice false, so
// the caller has one path for both outcomes.
void runSavePanel(Gtk::Window* parent, const SaveRequest& request, SaveAnswer answer) {
    Dialogs::Save save;
    save.title = "Export";
    save.message = request.message;
    save.filters = {documentFilter()};
    save.suggestedName = request.fileName;
    save.suggestedName += '.';
    save.suggestedName += Proposal::fileExtension;
    save.option = portableChoice;
    Dialogs::saveFile(parent, save, [answer](std::optional<Dialogs::Saved> saved) {
        std::optional<std::filesystem::path> file;
        bool portable = false;
        // GIO gives an empty path for a file without a local one. Writing works on filesystem
        // paths, so such a choice counts as no choice.
        if (saved && saved->file && !saved->file->get_path().empty()) {
            file = saved->file->get_path();
            portable = saved->option;
        }
        answer(file, portable);
    });
}

void runOpenPanel(Gtk::Window* parent, OpenAnswer answer) {
    Dialogs::Choose open;
    open.title = "Import";
    open.message = openMessage;
    open.filters = {documentFilter()};
    Dialogs::chooseFiles(parent, open, [answer](std::vector<Glib::RefPtr<Gio::File>> files) {
        std::optional<std::filesystem::path> file;
        // Only the first file is taken, and one without a local path counts as none chosen.
        if (!files.empty() && !files.front()->get_path().empty()) file = files.front()->get_path();
        answer(file);
    });
}

void showAlert(Gtk::Window* parent, const std::string& title, const std::string& text) {
    Dialogs::alert(parent, {title, text, {}});
}

// A text with a capital at its start and a full stop at its end.
std::string sentence(std::string text) {
    if (text.empty()) return "It could not be read.";
    // Only the ASCII letters a to z are raised: "disk error" becomes "Disk error.", while a text
    // starting with a digit, a quote or a multi-byte letter keeps its first byte.
    if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (text.back() != '.') text += '.';
    return text;
}

std::string quotedName(const std::string& name) {
    std::string text = "\u201C";
    text += name;
    text += "\u201D";
    return text;
}

// The save panel, then the document for the chosen portable choice,
// encoded and written; an alert naming what was exported and where when
// that fails.
void save(const Panels& panels, Gtk::Window* parent, const std::string& name, const std::string& message,
          std::function<Proposal(bool portable)> make) {
    // Without a save panel there is no file to ask for, so the export ends silently.
    if (!panels.save) return;
    // The alert comes after the panel has closed: over the window asked
    // from while that still lives.
    panels.save(parent, {name, message}, [name, make, alert = panels.alert, asker = Dialogs::Asker(parent)](
                                             std::optional<std::filesystem::path> chosen, bool portable) {
        if (!chosen) return;
        const std::filesystem::path file = withDocumentExtension(*chosen);
        // Two texts for one failure: reason is the system's wording for the log, said is the
        // sentence for the alert. They differ for an error code and are the same for an exception.
        std::string reason;
        std::string said;
        try {
            // The document is made only here, as its content depends on the portable choice. It
            // therefore shows the store as it is when the panel answers, and a throw from making
            // or encoding it lands in the catch below.
            if (std::error_code error = write(file, make(portable))) {
                reason = error.message();
                said = writeFailure(file, error);
            }
        } catch (const std::exception& error) {
            reason = error.what();
            said = error.what();
        }
        if (reason.empty()) return;
        Log::app().error("could not write " + file.string() + ": " + reason);
        if (alert) alert(asker.window(), exportFailure(name), said);
    });
}

} // namespace

std::string exportFailure(const std::string& name) {
    return PlainText::forDisplay(quotedName(name) + " could not be exported.");
}

// Folder and file name are quoted apart. For Work in /data/docs with permission denied, the text
// reads: The file “Work” couldn’t be saved in “/data/docs” because that folder can’t be written.
std::string writeFailure(const std::filesystem::path& file, std::error_code error) {
    std::string text = "The file " + quotedName(file.filename().string()) + " couldn\u2019t be saved in " +
                       quotedName(file.parent_path().string());
    // In the words a person acts on: the folder, or the disk.
    if (error == std::errc::no_such_file_or_directory) {
        text += " because that folder does not exist.";
    } else if (error == std::errc::not_a_directory) {
        text += " because that is not a folder.";
    } else if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
               error == std::errc::read_only_file_system) {
        text += " because that folder can\u2019t be written.";
    } else if (error == std::errc::no_space_on_device || error.value() == EDQUOT) {
        // EDQUOT, a used-up quota, has no std::errc name, so it is compared by its raw value; to
        // the person it is the same as a full disk.
        text += " because the disk is full.";
    } else if (error == std::errc::filename_too_long) {
        text += " because its name is too long.";
    } else if (error == std::errc::is_a_directory) {
        text += " because a folder of that name is there.";
    } else {
        // Any other error keeps the system's wording, made a sentence after the colon.
        text += ": " + sentence(error.message());
    }
    return PlainText::forDisplay(text);
}

// Runs while the Failure is being constructed, from fileName_. That member must stay declared
// before description_, since members are initialised in order of declaration.
std::string Failure::describe(const std::string& fileName) {
    std::string text = quotedName(fileName);
    text += " could not be read.";
    return text;
}

std::filesystem::path withDocumentExtension(std::filesystem::path file) {
    if (isDocument(file.string())) return file;
    // Import lists only documents: a name typed without the extension
    // gets it, so the file can be opened again.
    std::string name = file.filename().string();
    // The extension is appended, not swapped in with replace_extension: a name such as Plan.v2
    // keeps its .v2 and gets the document's extension after it.
    name += '.';
    name += Proposal::fileExtension;
    file.replace_filename(name);
    return file;
}

bool isDocument(const std::string& pathOrURI) {
    std::string path = pathOrURI;
    // A plain path such as /data/Work has no scheme and goes straight to the extension test.
    if (std::string scheme = Glib::uri_parse_scheme(pathOrURI); !scheme.empty()) {
        // Schemes are case-insensitive, so FILE: counts as file:. The lambda takes unsigned char
        // because std::tolower is undefined for negative values.
        std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
        if (scheme != "file") return false;
        // Turns the address into a local path, undoing percent escapes, so the extension is tested
        // on the real name. Making the Gio::File does no I/O.
        path = Gio::File::create_for_uri(pathOrURI)->get_path();
        if (path.empty()) return false;
    }
    return OpenedItem::isProposalDocument(path);
}


// The kind of exception picks the wording: a missing key is named, a JSON syntax error gets a
// fixed sentence, and everything else has its own text made a sentence.
std::string explain(const std::exception& error) {
    if (const auto* decoding = dynamic_cast<const DecodingError*>(&error)) {
        if (decoding->kind() == DecodingError::Kind::keyNotFound) {
            std::string text = "It is missing ";
            text += quotedName(decoding->key());
            text += ".";
            return text;
        }
        // The decoder's own text for JSON is for the log; a person reads
        // one plain sentence. A newer format's names both formats.
        const std::string& detail = decoding->detail();
        if (detail.starts_with("The given data was not valid JSON"))
            return "It is not a Vellquin document, or it was damaged on the way.";
        return sentence(detail);
    }
    return sentence(error.what());
}

// Reading and decoding fail in different ways, but both are turned into a Failure with the bare
// file name and a readable cause, so callers need to catch only that type for either.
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
        // Runs inside the try, so a Failure thrown by the presenter would be reported as well;
        // other exceptions pass on to the caller.
        if (present) present(std::move(proposal), fileName);
    } catch (const Failure& failure) {
        report(failure, alert);
    }
}

void report(const Failure& failure, const std::function<void(const std::string& title, const std::string& text)>& alert) {
    std::string line = "could not read ";
    line += failure.fileName();
    line += ": ";
    line += failure.underlying();
    Log::app().error(line);
    // The log line is written even when no alert was given.
    if (alert) alert(failure.description(), failure.underlying());
}

std::string source() {
    std::string text = "Vellquin ";
    text += VELLQUIN_VERSION;
    return text;
}

std::optional<Proposal> barDocument(const Bar& bar, LibraryStore& store, bool portable) {
    std::optional<Library> library = store.library(bar.id);
    // A library the store cannot give yields no document, which differs from a document with an
    // empty bar.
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
    // The document is encoded in full before the write is called, so an encoding that throws
    // leaves an existing file as it was.
    return AtomicFile::write(file, document.encoded());
}

Panels desktopPanels() {
    // Positional, in the order of the fields of Panels: save, open, alert.
    return {runSavePanel, runOpenPanel, showAlert};
}

void chooseAndOpen(const Panels& panels, Gtk::Window* parent, std::function<void(const std::filesystem::path&)> open) {
    if (!panels.open) return;
    // The callback holds its own copy of open, as the panel may answer after this function has
    // returned.
    panels.open(parent, [open](std::optional<std::filesystem::path> file) {
        if (file) open(*file);
    });
}

void exportBar(const Panels& panels, Gtk::Window* parent, const Bar& bar, LibraryStore& store) {
    // Read first: a bar whose file does not read has nothing to export.
    if (!store.library(bar.id)) {
        if (panels.alert) panels.alert(parent, quotedName(bar.name) + " could not be read.",
                       "Its file would not open, so there is nothing to export.");
        return;
    }
    std::string message = "Export the shortcuts on ";
    message += quotedName(bar.name);
    message += " as a document.";
    // The bar is copied but the store is held by reference, so the store must outlive the open
    // panel.
    save(panels, parent, bar.name, message, [bar, &store](bool portable) {
        std::optional<Proposal> document = barDocument(bar, store, portable);
        // The library was readable before the panel opened but may not be by the time it answers.
        // The throw is caught in save, which shows this text in its alert.
        if (!document) throw std::runtime_error("Its file would not open.");
        return *document;
    });
}

void exportShortcut(const Panels& panels, Gtk::Window* parent, const Shortcut& shortcut, LibraryStore& store) {
    // Worked out once, so the message, the suggested file name and a failure's heading agree, also
    // for an unnamed shortcut.
    const std::string name = shortcutName(shortcut);
    std::string message = "Export ";
    message += quotedName(name);
    message += " as a document that adds it to a bar.";
    save(panels, parent, name, message, [shortcut, &store](bool portable) { return shortcutDocument(shortcut, store, portable); });
}

} // namespace vellquin::ProposalFiles
