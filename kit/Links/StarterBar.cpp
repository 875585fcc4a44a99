/*
 * Builds the shortcuts offered on a first launch. seed() decides whether to offer them and pairs
 * the work list, meant for the active bar, with the personal list. Both lists are put together
 * from one method per shortcut, and nearly all of these go through page() and group(). Nothing is
 * cached: each call builds its shortcuts anew, with identifiers made at that moment.
 */
#include "Links/StarterBar.hpp"

#include <string>

namespace vellquin {

namespace {

// The address must be one that URL::parse() accepts, because the result is dereferenced untested;
// callers pass fixed literals. Without a symbol the shortcut gets no icon override.
Shortcut page(std::string name, const char* address, OpenMode mode, std::optional<std::string> symbol) {
    URLTarget web{.url = *URL::parse(address), .openMode = mode};
    std::optional<IconOverride> icon;
    if (symbol) icon = IconOverride::symbol(std::move(*symbol));
    return Shortcut(ID<Shortcut>::make(), std::move(name), Target::url(std::move(web)), std::move(icon));
}

// Takes the members by value and moves them into the target, so a caller can pass a braced list
// straight in.
Shortcut group(std::string name, std::vector<Shortcut> members, std::string symbol) {
    return Shortcut(ID<Shortcut>::make(), std::move(name), Target::group(GroupTarget(std::move(members))),
                    IconOverride::symbol(std::move(symbol)));
}

} // namespace

std::optional<StarterBar::Seed> StarterBar::seed(bool isFirstLaunch, bool isPreviewing, const Library& shown,
                                                 const std::vector<Bar>& bars,
                                                 const std::optional<ID<Bar>>& activeBarID) {
    // Every condition must hold, so that starter content never joins shortcuts already there. No
    // bar or a single bar passes; a second bar or one shown shortcut stops it. The active bar's
    // identifier is passed on as given and may be absent.
    if (!isFirstLaunch || isPreviewing || !shown.shortcuts.empty() || bars.size() > 1) return std::nullopt;
    return Seed{work(), activeBarID, personal()};
}

std::vector<Shortcut> StarterBar::work() {
    return {newGroup(), translate(), mail()};
}

std::vector<Shortcut> StarterBar::personal() {
    return {radio(), chatGPT(), gmail(), social()};
}

// The divider is a member like the others, so this group holds eight members but seven pages.
Shortcut StarterBar::newGroup() {
    constexpr OpenMode browser = OpenMode::system;
    return group(
        "New",
        {
            page("Google Doc", "https://docs.google.com/document/create", browser, "doc.text"),
            page("Google Sheet", "https://docs.google.com/spreadsheets/create", browser, "tablecells"),
            page("Google Slides", "https://docs.google.com/presentation/create", browser, "rectangle.on.rectangle"),
            page("Google Form", "https://docs.google.com/forms/create", browser, "list.bullet.rectangle"),
            page("Notion page", "https://notion.new", browser, "n.square"),
            page("Figma file", "https://figma.new", browser, "pencil.and.outline"),
            Shortcut::divider(""),
            page("Meet", "https://meet.google.com/new", browser, "video"),
        },
        "plus.square.on.square");
}

Shortcut StarterBar::translate() {
    return page("Translate", "https://translate.google.com", OpenMode::popover, "character.bubble");
}

Shortcut StarterBar::mail() {
    // The desktop's mail app: AppAliases maps this identifier to the
    // default handler of "mailto".
    return Shortcut(ID<Shortcut>::make(), "Mail", Target::app(AppTarget("com.apple.mail")));
}

Shortcut StarterBar::radio() {
    Shortcut shortcut = page("Turkish Radio", "https://www.trtdinle.com/en/car", OpenMode::popover, "radio");
    // Points into the shortcut's own target, so the two settings below must be made before it is
    // returned. It is used untested because page() always builds a web target.
    URLTarget* web = shortcut.target.urlTarget();
    web->popoverSize = ContentSize(390, 760);
    web->keepsPlaying = true;
    return shortcut;
}

Shortcut StarterBar::chatGPT() {
    return page("ChatGPT", "https://chatgpt.com", OpenMode::popover, "bubble.left.and.bubble.right");
}

// Opens by the system mode, unlike the other pages of the personal list, which use popovers.
Shortcut StarterBar::gmail() {
    return page("Gmail", "https://mail.google.com", OpenMode::system, "envelope");
}

Shortcut StarterBar::social() {
    constexpr OpenMode panel = OpenMode::popover;
    // The members carry no symbol and so no icon override; only the group itself has one.
    return group("Social",
                 {
                     page("X", "https://x.com", panel, std::nullopt),
                     page("Instagram", "https://www.instagram.com", panel, std::nullopt),
                     page("LinkedIn", "https://www.linkedin.com", panel, std::nullopt),
                     page("Reddit", "https://www.reddit.com", panel, std::nullopt),
                     page("Threads", "https://www.threads.com", panel, std::nullopt),
                 },
                 "person.2");
}

} // namespace vellquin
