#pragma once
// One edit of one option of a shortcut, as the menus, the panel and the
// windows make them. Most are options of a web target (URLTarget::apply);
// openWith and showInMenuBar are applied to the shortcut by the library
// edit and do nothing on a web target. An absent value means "back to the
// default". No JSON form.

#include "Library/BrowserAgent.hpp"
#include "Library/ContentSize.hpp"
#include "Library/ID.hpp"
#include "Library/NewWindowLinks.hpp"
#include "Library/OpenMode.hpp"
#include "Library/PageAppearance.hpp"
#include "Library/Session.hpp"
#include "Support/Hashing.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <variant>

namespace vellquin {

class ShortcutChange {
public:
    enum class Kind {
        openMode,
        account,
        browser,
        userAgent,
        pageAppearance,
        blocksAds,
        reloadsOnOpen,
        keepsPlaying,
        staysOnTop,
        popoverSize,
        windowSize,
        newWindowLinks,
        pageZoom,
        openWith,
        showInMenuBar,
    };

    // The payload of `account`: an account (absent: the default one), or a
    // private page, which ignores the account.
    struct Account {
        std::optional<ID<Session>> sessionID;
        bool isPrivate = false;
        auto hashedFields() const { return std::tie(sessionID, isPrivate); }
        friend bool operator==(const Account&, const Account&) = default;
    };

    static ShortcutChange openMode(std::optional<OpenMode> mode);
    static ShortcutChange account(std::optional<ID<Session>> sessionID, bool isPrivate);
    // A browser's app identifier; absent: the system's default browser.
    static ShortcutChange browser(std::optional<std::string> bundleID);
    static ShortcutChange userAgent(std::optional<BrowserAgent> agent);
    static ShortcutChange pageAppearance(std::optional<PageAppearance> appearance);
    static ShortcutChange blocksAds(std::optional<bool> blocks);
    static ShortcutChange reloadsOnOpen(bool reloads);
    static ShortcutChange keepsPlaying(bool keeps);
    static ShortcutChange staysOnTop(bool stays);
    static ShortcutChange popoverSize(std::optional<ContentSize> size);
    static ShortcutChange windowSize(std::optional<ContentSize> size);
    static ShortcutChange newWindowLinks(std::optional<NewWindowLinks> links);
    static ShortcutChange pageZoom(std::optional<double> zoom);
    // The app that opens a file or folder; absent: the system's choice.
    static ShortcutChange openWith(std::optional<std::string> bundleID);
    static ShortcutChange showInMenuBar(bool shows);

    Kind kind() const { return kind_; }

    // The payload, read with the type its case carries:
    //   openMode                              std::optional<OpenMode>
    //   account                               Account
    //   browser, openWith                     std::optional<std::string>
    //   userAgent                             std::optional<BrowserAgent>
    //   pageAppearance                        std::optional<PageAppearance>
    //   blocksAds                             std::optional<bool>
    //   reloadsOnOpen, keepsPlaying,
    //   staysOnTop, showInMenuBar             bool
    //   popoverSize, windowSize               std::optional<ContentSize>
    //   newWindowLinks                        std::optional<NewWindowLinks>
    //   pageZoom                              std::optional<double>
    // nullptr when asked for another type.
    template <class T>
    const T* value() const {
        return std::get_if<T>(&payload_);
    }

    auto hashedFields() const { return std::tie(kind_, payload_); }
    friend bool operator==(const ShortcutChange&, const ShortcutChange&) = default;

private:
    using Payload = std::variant<std::optional<OpenMode>, Account, std::optional<std::string>,
                                 std::optional<BrowserAgent>, std::optional<PageAppearance>, std::optional<bool>, bool,
                                 std::optional<ContentSize>, std::optional<NewWindowLinks>, std::optional<double>>;
    ShortcutChange(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
    Kind kind_;
    Payload payload_;
};

} // namespace vellquin
