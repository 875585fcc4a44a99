#pragma once
// What the introduction's steps say and make, apart from the widgets that
// show it: the rows of the kinds step and of the two side lists, the
// number-key lessons for the keys in force, the finish's tally, and the
// shortcut a row makes. Texts name Linux things ("Files", "this computer",
// "Ctrl+Super+1"). Pure; any thread.

#include "Core/EditorOpening.hpp"
#include "Features/Opening/DeepLinkCatalog.hpp"
#include "Keys/NumberKeys.hpp"
#include "Library/Library.hpp"
#include "Library/Shortcut.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

struct WelcomeContent {
    // One row of a list: a symbol, a title and a note under it.
    struct Row {
        std::string symbol;
        std::string title;
        std::string note;
        friend bool operator==(const Row&, const Row&) = default;
    };

    // The rows of the kinds step, in their order.
    enum class Kind { website, app, fileOrFolder, group, intoApp };
    struct KindRow {
        Kind kind;
        Row row;
    };
    // The rows, the file row saying which app a folder opens in (the one
    // the desktop opens folders with, else the file manager).
    static std::vector<KindRow> kinds(const std::optional<std::string>& folderApp);

    // A side list scrolls from this many rows on (apps, or offered screens).
    static constexpr std::size_t scrollingRows = 6;
    static constexpr int scrollHeight = 240;

    // The app list's row of one app.
    static Row appRow(const DeepLinkCatalog::App& app);

    // A row of an app's screen list and what choosing it makes.
    struct Screen {
        Row row;
        Target target;
        std::string name;
        EditorOpening opening;
    };
    // The open row (installed apps), the copied-link row (apps that read
    // links), then one row per offered template.
    static std::vector<Screen> screens(const DeepLinkCatalog::App& app);

    // A link at the blank address with every option absent; none when the
    // blank address does not parse.
    static std::optional<Target> blankLink();

    // The shortcut a row makes: a fresh id, shown in the menu bar, with the
    // template's icon when the opening carries a template.
    static Shortcut made(Target target, std::string name, const EditorOpening& opening);

    // The keys step for the number keys in force.
    struct Lessons {
        // Numbering is off: this sentence stands in place of the lessons.
        std::optional<std::string> off;
        // The first lesson's one key cap ("Ctrl+Super") and its text.
        std::string heldCap;
        std::string heldText;
        // The second lesson's text ("… Ctrl+Super+1 opens the first icon.").
        std::string pressText;
        // The extra modifier's note; none when there is no extra modifier.
        std::optional<std::string> extraNote;
    };
    static Lessons lessons(const NumberKeys& keys);
    static constexpr const char* keysIntro = "Every icon in the panel answers to a number, counting from the left.";
    // Where nothing can tell which keys are held (Wayland).
    static constexpr const char* keysUnavailable =
        "The number keys are not available here: on Wayland, Vellquin cannot see keys held or pressed in other apps.";

    // The finish's sentence for the showing bar's library and the number of
    // bars. Every top-level entry counts once (a group with its members, a
    // divider too); numbers carry no grouping, whatever the locale.
    static std::string tally(const Library& library, std::size_t bars);
};

} // namespace vellquin
