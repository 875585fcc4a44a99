#pragma once
// The "vellquin" script message handler of one page: registered in the
// page's own user content manager for the isolated world its page script
// runs in, so only that script can post to it, never the page's own
// scripts. It forwards each message to its page's scripts, which it holds
// weakly: a message that arrives after the page is gone is dropped. Main
// thread only.

#include <webkit/webkit.h>

#include <memory>

namespace vellquin {

class PageScripts;

class ScriptRelay {
public:
    // The handler's name and the world the page script and the handler
    // live in.
    static constexpr const char* handlerName = "vellquin";
    static constexpr const char* worldName = "vellquin";

    ScriptRelay() = default;
    ~ScriptRelay() { remove(); }
    ScriptRelay(const ScriptRelay&) = delete;
    ScriptRelay& operator=(const ScriptRelay&) = delete;

    std::weak_ptr<PageScripts> scripts;

    // Registers the handler in this manager and listens to it; a manager
    // that has one under the name already keeps it, and this relay hears
    // nothing.
    void install(WebKitUserContentManager* contents);
    // Stops listening and unregisters the handler it registered; one it
    // did not register is left alone.
    void remove();

    // Hands a message to the page's scripts, when they still exist.
    void received(JSCValue* message) const;

private:
    WebKitUserContentManager* contents_ = nullptr;
    gulong handler_ = 0;
};

} // namespace vellquin
