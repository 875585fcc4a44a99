#pragma once
// What the app does with one thing it is asked to open: a command-line
// argument of `vellquin ...` (also one a second launch forwards) or a file or
// address the desktop hands it.
//   - an address with the scheme "vellquin" (exactly so) shows the Manager;
//     what follows the scheme is ignored;
//   - a file whose extension, in lower case, is "vellquin" is a proposal
//     document;
//   - anything else (web addresses, other files, folders) goes to the drop
//     panel.

#include <filesystem>
#include <string>

namespace vellquin {

struct OpenedItem {
    enum class Kind { managerAddress, proposalDocument, dropItem };

    Kind kind;
    // The address for managerAddress and dropItem ("file://" for a file),
    // the file's path for proposalDocument.
    std::string text;

    // `argument` as given; a relative path is taken inside `directory`.
    static OpenedItem fromArgument(const std::string& argument, const std::filesystem::path& directory);
    // An address the desktop hands over ("file:///...", "vellquin:...").
    static OpenedItem fromURI(const std::string& uri);
    // Whether the path's extension, in lower case, is the document
    // extension "vellquin". The file is not opened.
    static bool isProposalDocument(const std::filesystem::path& file);

    friend bool operator==(const OpenedItem&, const OpenedItem&) = default;
};

} // namespace vellquin
