#pragma once
// Turns one URL from outside the app (a drop, the command line, an open
// dialog) into the makings of a new shortcut. Stateless; reports nothing
// itself.
//
//   not a file: URL       a web (or other) address, named by its host
//   a desktop entry       an app: its desktop id and a bookmark of the
//     (*.desktop, Type=Application)
//                         entry, named by the entry's Name (the Linux form
//                         of an app bundle)
//   a plain file          a file with a bookmark, named without extension
//   a folder              a folder with a bookmark, named by its last part
//
// A file URL is made standard first ("." and ".." resolved); the bookmark
// then records the item's real path. A file or folder of which no bookmark
// can be made throws Failure ("Report.pdf cannot be read.").

#include "Features/Opening/BookmarkAccess.hpp"
#include "Library/Target.hpp"
#include "Support/URL.hpp"

#include <optional>
#include <stdexcept>
#include <string>

namespace vellquin {

struct TargetFactory {
    struct Draft {
        Target target;
        std::string suggestedName;
    };

    // The file or folder at `path` (standardised) cannot be bookmarked.
    class Failure : public std::runtime_error {
    public:
        explicit Failure(std::string path);
        const std::string& path() const { return path_; }

    private:
        std::string path_;
    };

    // Throws Failure for a file or folder that cannot be bookmarked.
    static Draft draft(const URL& url, const BookmarkAccess& bookmarks);

    // The display name of the app whose desktop entry is at the path: the
    // entry's Name in the person's language, else the file name without
    // its extension. Never fails.
    static std::string appName(const std::string& path);

    // The desktop id of an application entry at the path (without
    // ".desktop"; "kde-okular" for applications/kde/okular.desktop under a
    // data folder, the file name elsewhere); nothing for a file that is no
    // application entry.
    static std::optional<std::string> desktopID(const std::string& path);
};

} // namespace vellquin
