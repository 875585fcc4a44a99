/*
 * Turns its arguments into the sentences and rows the introduction shows, and into the shortcut a
 * chosen row stands for. screens() pairs each row with a target, a name and an opening, the same
 * three values made() needs, so a row can be turned into a shortcut without looking at the app
 * again. blankLink() supplies the target for the rows whose address is still to be filled in.
 * Nothing is kept between calls.
 */
#include "Features/Welcome/WelcomeContent.hpp"

#include "Features/Editor/AddShortcutFlow.hpp"
#include "Links/WebAddress.hpp"

namespace vellquin {

std::vector<WelcomeContent::KindRow> WelcomeContent::kinds(const std::optional<std::string>& folderApp) {
    return {
        {Kind::website, {"globe", "A website", "Opens in a panel under its own icon"}},
        {Kind::app, {"square.grid.2x2", "An app", "Any app installed on this computer"}},
        {Kind::fileOrFolder,
         {"folder", "A file or a folder", "One document, or a folder to open in " + AddShortcutFlow::folderOpener(folderApp)}},
        {Kind::group, {"rectangle.stack", "A group", "Several of these behind one icon"}},
        {Kind::intoApp,
         {"arrow.turn.down.right", "Into an app",
          "A WhatsApp chat, a Telegram channel, a Zoom meeting: straight to that screen"}},
    };
}

WelcomeContent::Row WelcomeContent::appRow(const DeepLinkCatalog::App& app) {
    if (app.isInstalled) return {"checkmark.circle", app.name, "On this computer"};
    return {"circle.dashed", app.name, "Not installed here, and the link still works when it is"};
}

std::optional<Target> WelcomeContent::blankLink() {
    std::optional<URL> blank = URL::parse(WebAddress::blank);
    if (!blank) return std::nullopt;
    URLTarget link;
    link.url = std::move(*blank);
    return Target::url(std::move(link));
}

std::vector<WelcomeContent::Screen> WelcomeContent::screens(const DeepLinkCatalog::App& app) {
    std::vector<Screen> rows;
    if (app.isInstalled) {
        rows.push_back({{"arrow.up.forward.app", "Open " + app.name, "The app itself, nowhere in particular"},
                        Target::app(AppTarget(app.bundleID)),
                        app.name,
                        EditorOpening::plain});
    }
    // The blank link is asked for after the open row is in the list, so an installed app still
    // gets that row when the blank address fails to parse. The rows below need the link and are
    // left out then.
    std::optional<Target> link = blankLink();
    if (!link) return rows;
    if (app.readsLinks()) {
        rows.push_back({{"link", "A link copied in " + app.name, "The screen says where the link is, step by step"},
                        *link,
                        app.name,
                        EditorOpening(std::nullopt, app.name)});
    }
    for (const DeepLinkCatalog::Entry& entry : app.offered()) {
        const DeepLinkTemplate& screen = entry.linkTemplate;
        rows.push_back({{"arrow.turn.down.right", screen.title, screen.suggestedName},
                        *link,
                        screen.suggestedName,
                        EditorOpening(screen)});
    }
    return rows;
}

Shortcut WelcomeContent::made(Target target, std::string name, const EditorOpening& opening) {
    std::optional<IconOverride> icon;
    // Without a template the icon stays empty and the shortcut carries no override.
    if (opening.linkTemplate) icon = opening.linkTemplate->icon;
    return Shortcut(ID<Shortcut>::make(), std::move(name), std::move(target), std::move(icon));
}

WelcomeContent::Lessons WelcomeContent::lessons(const NumberKeys& keys) {
    Lessons lessons;
    const std::optional<std::string> held = keys.prefix();
    const std::optional<std::string> first = keys.display(1);
    // Both the held keys and the first number's text are needed for a lesson. When either is
    // absent only the off sentence is filled, and the other texts stay empty, so a reader has to
    // check off first.
    if (!held || !first) {
        lessons.off = "The number keys are off. Settings › Number keys turns them on and says which pair they are.";
        return lessons;
    }
    lessons.heldCap = *held;
    lessons.heldText = "Hold these for a moment. Every icon says which number it is.";
    lessons.pressText = "Still holding, press one. ";
    lessons.pressText.append(*first).append(" opens the first icon.");
    const std::optional<std::string> extra = keys.extraSymbol();
    const std::optional<std::string> tenth = keys.display(10);
    // The note names both the extra modifier and the tenth key, so it is left out unless both
    // exist.
    if (extra && tenth) {
        std::string note = "Add ";
        note.append(*extra).append(" for the nine after that: ").append(*tenth).append(" is the tenth icon.");
        lessons.extraNote = std::move(note);
    }
    return lessons;
}

std::string WelcomeContent::tally(const Library& library, std::size_t bars) {
    const std::size_t shortcuts = library.shortcuts.size();
    if (shortcuts == 0) return "You know where it lives and how to reach it.";
    if (shortcuts == 1) return "One shortcut in your bar.";
    // std::to_string never groups digits, whatever the locale says.
    std::string text = std::to_string(shortcuts);
    // The count of bars includes the showing one, hence the subtraction below: 3 shortcuts and 2
    // bars read "3 shortcuts in this bar, and 1 more bar behind the app's icon." Returning here
    // for 0 or 1 also keeps the unsigned subtraction from wrapping.
    if (bars < 2) return text.append(" shortcuts in your bar.");
    text.append(" shortcuts in this bar, and ").append(std::to_string(bars - 1));
    text.append(bars == 2 ? " more bar" : " more bars");
    return text.append(" behind the app's icon.");
}

} // namespace vellquin
