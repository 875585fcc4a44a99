#pragma once
// The app's side of proposal documents: recognising one by its name,
// reading one for review (and saying why it cannot be read), the open
// panel, and exporting a bar or a shortcut through a save panel whose
// choice leaves out what only this computer can use (bookmarks of files and
// folders, what web pages remembered). Writes are atomic: an existing file
// is replaced whole or not at all. Main thread only, but ready(), which the
// proposal inbox runs on its worker.

#include "Library/Bar.hpp"
#include "Library/Shortcut.hpp"
#include "Proposal/Proposal.hpp"

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace Gtk {
class Window;
}

namespace vellquin {

class LibraryStore;

namespace ProposalFiles {

// A document that cannot be read.
class Failure : public std::exception {
public:
    Failure(std::string fileName, std::string underlying)
        : fileName_(std::move(fileName)), underlying_(std::move(underlying)), description_(describe(fileName_)) {}
    const std::string& fileName() const { return fileName_; }
    // "“name” could not be read."
    const std::string& description() const { return description_; }
    // Why, for a person.
    const std::string& underlying() const { return underlying_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    static std::string describe(const std::string& fileName);
    std::string fileName_;
    std::string underlying_;
    std::string description_;
};

inline constexpr const char* openMessage = "Choose a Vellquin document. Nothing changes until you review it and apply.";
inline constexpr const char* portableChoice =
    "For another computer: leave out the access to files and folders, and what pages remembered";

// Whether the path's or file address's extension is the document's, in any
// case; other addresses are no documents. The file is not opened.
bool isDocument(const std::string& pathOrURI);
// Reads and decodes the document; throws Failure.
Proposal ready(const std::filesystem::path& file);
// Reads the document and hands it to `present` with its file name; when it
// cannot be read, logs why and calls `alert` with the failure's
// description and sentence instead, and nothing is presented.
void open(const std::filesystem::path& file,
          const std::function<void(Proposal proposal, const std::string& fileName)>& present,
          const std::function<void(const std::string& title, const std::string& text)>& alert);
// Logs why the document could not be read and calls `alert` with the
// failure's description and sentence.
void report(const Failure& failure, const std::function<void(const std::string& title, const std::string& text)>& alert);
// The sentence under "could not be read" for what reading threw: one plain
// sentence with a capital, never the JSON reader's own wording.
std::string explain(const std::exception& error);
// "Vellquin " and the version, written into every exported document.
std::string source();

// The file an export writes for the chosen one: with the documents'
// extension added when its name lacks it (in any case).
std::filesystem::path withDocumentExtension(std::filesystem::path file);

// The documents an export writes, for the portable choice.
std::optional<Proposal> barDocument(const Bar& bar, LibraryStore& store, bool portable);
Proposal shortcutDocument(const Shortcut& shortcut, LibraryStore& store, bool portable);
// The file name an exported shortcut proposes (its kind's word when unnamed).
std::string shortcutName(const Shortcut& shortcut);
// Encodes and writes the document in place of the file.
std::error_code write(const std::filesystem::path& file, const Proposal& document);
// What an export that failed says: the heading names what was exported
// ("“Work” could not be exported."), the text the file, its folder and
// why, in the words a person acts on.
std::string exportFailure(const std::string& name);
std::string writeFailure(const std::filesystem::path& file, std::error_code error);

// The panels and the alert documents go through: the desktop's, or a test's
// that answers without a person. Whoever exports or imports holds them (the
// composition root holds the desktop's) and passes them in, with the window
// the person asked from, which each panel and alert goes over.
struct SaveRequest {
    std::string fileName;
    std::string message;
};
// Called with the chosen file and the portable choice, or none.
using SaveAnswer = std::function<void(std::optional<std::filesystem::path> file, bool portable)>;
using OpenAnswer = std::function<void(std::optional<std::filesystem::path> file)>;
struct Panels {
    std::function<void(Gtk::Window* parent, const SaveRequest&, SaveAnswer)> save;
    std::function<void(Gtk::Window* parent, OpenAnswer)> open;
    std::function<void(Gtk::Window* parent, const std::string& title, const std::string& text)> alert;
};
// The desktop's panels and a warning dialog.
Panels desktopPanels();

// The open panel for one document; `open` gets the file when one is chosen.
void chooseAndOpen(const Panels& panels, Gtk::Window* parent, std::function<void(const std::filesystem::path&)> open);
// The export commands: the save panel, then the document written.
void exportBar(const Panels& panels, Gtk::Window* parent, const Bar& bar, LibraryStore& store);
void exportShortcut(const Panels& panels, Gtk::Window* parent, const Shortcut& shortcut, LibraryStore& store);

} // namespace ProposalFiles
} // namespace vellquin
