#pragma once
// A page's scripts and what they report: the page script injected into
// every frame (link under the mouse, link under a secondary click) with the
// relay it posts to, the forced dark style, the body colour probe and
// pausing media. All of them run in the page script's isolated world, where
// the page's own scripts cannot reach them. A page in forced dark is
// inverted while it counts as light: until a colour says otherwise.
//
// Owned by its page and used on the main thread. Every pending script
// answer holds it weakly and is dropped once the page has ended.

#include "Features/Browser/ScriptRelay.hpp"
#include "Support/CSSColor.hpp"
#include "Support/Executor.hpp"
#include "Support/Observable.hpp"
#include "Support/URL.hpp"

#include <giomm/cancellable.h>
#include <sigc++/connection.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vellquin {

class PageScripts {
public:
    struct Port {
        // Whether the view has a document to run scripts in.
        std::function<bool()> hasContent;
        // Whether the page has ended.
        std::function<bool()> ended;
        // Whether the page's options ask for forced dark.
        std::function<bool()> forcedDark;
        // The page's colour, absent while none is known.
        std::function<std::optional<CSSColor>()> themeColor;
        // A colour the probe read from the page: its declared theme colour,
        // else its body; absent when the page has neither.
        std::function<void(const std::optional<CSSColor>&)> setThemeColor;
        // The person clicked a link to the address in the top page: one on
        // a port of its own, which the engine may have refused.
        std::function<void(const URL&)> refusedPortLink;
    };

    // The page's scripts.
    static const std::string& pageScript();
    static const std::string& forcedDarkStyle();
    static const std::string& addDarkStyleScript();
    static const std::string& removeDarkStyleScript();
    static const std::string& bodyColorProbe();
    static const std::string& pauseMediaScript();

    // `view` may be null for a page without a view: no script then runs.
    // The probe's later passes run through `executor`.
    PageScripts(WebKitWebView* view, Executor& executor, Port port);
    ~PageScripts();
    PageScripts(const PageScripts&) = delete;
    PageScripts& operator=(const PageScripts&) = delete;

    // Puts the relay and the page script in the view's content manager;
    // `self` is this object, alive as long as its page.
    void start(std::weak_ptr<PageScripts> self);
    // Stops the relay, the probe and the answers on their way.
    void end();

    ScriptRelay& relay() { return relay_; }
    // Observed: the web link under the mouse.
    const std::optional<std::string>& hoveredLink() const { return hoveredLink_.value(); }
    sigc::signal<void()>& hoveredLinkChanged() { return hoveredLink_.changed(); }
    void forgetHoveredLink() { hoveredLink_.set(std::nullopt); }
    // The link last reported under a secondary click.
    const std::optional<URL>& menuLink() const { return menuLink_; }

    void received(JSCValue* message);
    // For messages read from elsewhere: the kind and address as posted.
    void received(const std::optional<std::string>& kind, const std::optional<std::string>& href);

    bool isInverted() const { return isInverted_; }
    void updateForcedDark();
    void setInverted(bool inverted);
    // A new document carries no dark style.
    void forgetInvertedStyle() { isInverted_ = false; }
    // Reads the body colour soon, and once more a little later.
    void probeBodyColor();
    void pauseMedia();
    // Runs a script in the page script's world, its answer ignored.
    void runScript(const std::string& script);

private:
    void probePass(unsigned generation, bool last);
    // Runs a script in the page script's world; `then` gets the answer
    // (nullptr on failure) while the page lives and has not ended.
    void evaluate(const std::string& script, std::function<void(PageScripts&, JSCValue*)> then);

    WebKitWebView* view_;
    Executor& executor_;
    Port port_;
    std::weak_ptr<PageScripts> self_;
    ScriptRelay relay_;
    Observable<std::optional<std::string>> hoveredLink_;
    std::optional<URL> menuLink_;
    bool isInverted_ = false;
    Scheduled themeProbe_;
    // Answers of an earlier probe carry an older number and are dropped.
    unsigned probeGeneration_ = 0;
    // Cancels the script answers still on their way when the page ends.
    Glib::RefPtr<Gio::Cancellable> scripts_;
};

} // namespace vellquin
