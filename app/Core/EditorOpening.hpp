#pragma once
// How the editor is to open a shortcut: a template to fill in and the app a
// copied link is expected from. The app's menus, the Manager window and the
// introduction make one; the Manager window copies both into the draft.
// With words to say (what was just done, as "2 apps added."), the editor
// takes the keyboard as it opens, and they are said with its first field.

#include "Links/DeepLinkTemplate.hpp"

#include <optional>
#include <string>

namespace vellquin {

struct EditorOpening {
    std::optional<DeepLinkTemplate> linkTemplate;
    std::optional<std::string> appHint;
    std::string said;

    explicit EditorOpening(std::optional<DeepLinkTemplate> linkTemplate = std::nullopt,
                           std::optional<std::string> appHint = std::nullopt)
        : linkTemplate(std::move(linkTemplate)), appHint(std::move(appHint)) {}

    // Neither a template nor an app.
    static const EditorOpening plain;

    friend bool operator==(const EditorOpening&, const EditorOpening&) = default;
};

inline const EditorOpening EditorOpening::plain{};

} // namespace vellquin
